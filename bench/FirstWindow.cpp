// Starts a windowed program on the X display and prints, as one JSON line, the seconds from its start
// to its first top-level window being mapped and its resident memory once it has sat idle:
//   orv-bench-first-window <idle seconds> <program> [arguments...]
// The map is seen by the X server's own MapNotify on the root window, which every program's first
// window raises the same way, so the program itself needs no signal of its own. Its memory is the
// resident size of its process and its descendants (a web engine's helpers), leaving out node
// processes: a broker service the program starts is not the window's memory. The program runs in a
// process group of its own, which is ended afterwards.
#include <xcb/xcb.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using SteadyClock = std::chrono::steady_clock;

struct DisplayClose {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

// Each process's parent, from /proc/<pid>/stat (the field after the parenthesised name).
std::map<pid_t, pid_t> parents() {
  std::map<pid_t, pid_t> result;
  DIR* proc = opendir("/proc");
  if (!proc) return result;
  while (const dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(text.substr(close + 2));
    std::string state;
    long parent = 0;
    if (fields >> state >> parent) result[static_cast<pid_t>(pid)] = static_cast<pid_t>(parent);
  }
  closedir(proc);
  return result;
}

long residentBytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10) * 1024;
  }
  return 0;
}

bool isNode(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name == "node";
}

long treeResidentBytes(pid_t root) {
  const std::map<pid_t, pid_t> parent = parents();
  std::set<pid_t> tree{root};
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [pid, ppid] : parent) {
      if (tree.count(ppid) && tree.insert(pid).second) grew = true;
    }
  }
  long total = 0;
  for (pid_t pid : tree) {
    if (pid == root || !isNode(pid)) total += residentBytes(pid);
  }
  return total;
}

void endGroup(pid_t group) {
  ::kill(-group, SIGTERM);
  for (int i = 0; i < 50; ++i) {
    int status = 0;
    if (::waitpid(group, &status, WNOHANG) == group) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(-group, SIGKILL);
  ::waitpid(group, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <idle seconds> <program> [arguments...]\n", argv[0]);
    return 2;
  }
  const double idleSeconds = std::strtod(argv[1], nullptr);
  int screenNumber = 0;
  const std::unique_ptr<xcb_connection_t, DisplayClose> display(xcb_connect(nullptr, &screenNumber));
  if (xcb_connection_has_error(display.get())) {
    std::fprintf(stderr, "cannot open the X display\n");
    return 2;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(display.get()));
  for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&screens);
  const xcb_window_t root = screens.data->root;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_request_check(display.get(), xcb_change_window_attributes_checked(display.get(), root, XCB_CW_EVENT_MASK, &mask));

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const SteadyClock::time_point start = SteadyClock::now();
  if (posix_spawn(&child, argv[2], &files, &attributes, argv + 2, environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", argv[2]);
    return 2;
  }

  // The first window of the program mapped as a child of the root (no window manager reparents here).
  const SteadyClock::time_point giveUp = start + std::chrono::seconds(60);
  double mapped = -1;
  while (mapped < 0 && SteadyClock::now() < giveUp) {
    pollfd descriptor{xcb_get_file_descriptor(display.get()), POLLIN, 0};
    ::poll(&descriptor, 1, 100);
    while (xcb_generic_event_t* event = xcb_poll_for_event(display.get())) {
      if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY && mapped < 0) {
        const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
        if (map->event == root && !map->override_redirect) {
          mapped = std::chrono::duration<double>(SteadyClock::now() - start).count();
        }
      }
      std::free(event);
    }
    if (::waitpid(child, nullptr, WNOHANG) == child) {
      std::fprintf(stderr, "%s ended before showing a window\n", argv[2]);
      return 1;
    }
  }
  if (mapped < 0) {
    std::fprintf(stderr, "%s showed no window within a minute\n", argv[2]);
    endGroup(child);
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
  const long resident = treeResidentBytes(child);
  endGroup(child);
  std::printf("{\"start\": %.6f, \"resident\": %ld}\n", mapped, resident);
  return 0;
}
