// The yardstick of orv-unseal's start: does nothing, but is built with the tool's flags and loads
// exactly the shared libraries the tool loads, so the figure shows only what the tool's own work adds.
int main() { return 0; }
