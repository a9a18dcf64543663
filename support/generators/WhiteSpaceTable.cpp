// Writes ICU's White_Space code points as C++ initialisers of ranges, { first, last } one a line, to
// the file named by its one argument. Run at build time, so that the text helpers that test for white
// space take it from ICU without linking ICU into the programs that use them.
#include <unicode/uchar.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: orv-white-space-table <output file>\n", stderr);
    return 64;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::perror(argv[1]);
    return 73;
  }
  std::fputs("// ICU's White_Space property as ranges of code points, written at build time.\n", out);
  UChar32 first = -1;
  for (UChar32 c = 0; c <= UCHAR_MAX_VALUE + 1; ++c) {
    const bool white = c <= UCHAR_MAX_VALUE && u_isUWhiteSpace(c);
    if (white && first < 0) first = c;
    if (!white && first >= 0) {
      std::fprintf(out, "{0x%04X, 0x%04X},\n", static_cast<unsigned>(first), static_cast<unsigned>(c - 1));
      first = -1;
    }
  }
  return std::fclose(out) == 0 ? 0 : 74;
}
