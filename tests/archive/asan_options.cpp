// Under AddressSanitizer, an allocation above 256 MiB aborts the archive tests: hostile sizes in
// archive headers must be refused before any buffer is made for them, and this turns a
// forgotten bound into a failure instead of a slow pass.
extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=256"; }
