// Decoding a connector list of 1,000 entries with the record decoders (strict parse, then every
// record), against nlohmann-json parsing the same bytes into a DOM.
#include "app/broker/ConnectorRecords.h"
#include "support/JSON.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Every field a connector may carry, so each decoder of the list runs.
std::string connectorList(int count) {
  // Connector i differs in id, name, status (connected when i is a multiple of 3), tool count (i
  // mod 40) and authReady (even i), so the records are not all the same text; the nested objects
  // and arrays are the same for each.
  orv::JSON connectors = orv::JSON::array();
  for (int i = 0; i < count; ++i) {
    const std::string id = "connector-" + std::to_string(i);
    connectors.push_back({
        {"id", id},
        {"displayName", "Connector " + std::to_string(i)},
        {"status", i % 3 == 0 ? "connected" : "available"},
        {"tools", i % 40},
        {"authType", "api_key"},
        {"authOptions",
         {{{"id", "api-key"},
           {"label", "API key"},
           {"type", "api_key"},
           {"instructions", "Paste a key with read access."},
           {"setupInstructions", {"Open the provider's settings.", "Create a key.", "Paste it here."}}},
          {{"id", "local"}, {"label", "Local"}, {"type", "local_adapter"}, {"adapter", "stdio"}}}},
        {"authReady", i % 2 == 0},
        {"runtime",
         {{"status", "ready"},
          {"healthCheck", true},
          {"liveTools", {"search", "read", "write"}},
          {"missingTools", orv::JSON::array()}}},
        {"description", "Reads and writes the " + id + " account on the operator's behalf."},
        {"setupGuide",
         {{"kind", "api_key"},
          {"title", "Connect " + id},
          {"primaryAction", "Connect"},
          {"credentialLabel", "API key"},
          {"steps", {"Create a key.", "Paste it.", "Test it."}}}},
        {"scopes",
         {{{"id", "read"}, {"risk", "low"}, {"description", "Read items"}},
          {{"id", "write"}, {"risk", "high"}, {"description", "Change items"}}}},
        {"toolPreview",
         {{{"id", "search"}, {"title", "Search"}, {"risk", "low"}, {"mode", "read"}},
          {{"id", "create"}, {"title", "Create"}, {"risk", "high"}, {"mode", "write"}}}},
    });
  }
  // The list sits under a top-level "connectors" key, the shape ConnectorsResponse decodes, and
  // dump with no indent gives compact text.
  return orv::JSON{{"connectors", connectors}}.dump();
}

// Built once, on the first call, as a function-local static, so neither benchmark's timing
// includes making the input, and both read the same bytes.
const std::string& listBytes() {
  static const std::string bytes = connectorList(1000);
  return bytes;
}

void decodeConnectorRecords(benchmark::State& state) {
  const std::string& bytes = listBytes();
  for (auto _ : state) {
    const orv::ConnectorsResponse response = orv::decodeJSON<orv::ConnectorsResponse>(bytes);
    // Any count other than 1,000 marks the run as failed instead of letting a partial decode
    // report a good figure.
    if (response.connectors.size() != 1000) state.SkipWithError("the list did not decode whole");
    // Keeps the decoded result observable so the optimiser cannot drop the decode.
    benchmark::DoNotOptimize(response.connectors.data());
  }
  // Throughput is iterations times input size, so the two benchmarks compare in bytes per second
  // over identical input.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void parseIntoDOM(benchmark::State& state) {
  const std::string& bytes = listBytes();
  for (auto _ : state) {
    const nlohmann::json document = nlohmann::json::parse(bytes);
    benchmark::DoNotOptimize(&document);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

}  // namespace

// The names put the record decoders ("ours") and the DOM parse ("yardstick") side by side under
// one group.
BENCHMARK(decodeConnectorRecords)->Name("connector-list/ours");
BENCHMARK(parseIntoDOM)->Name("connector-list/yardstick");
