// Under AddressSanitizer, an allocation above 256 MiB aborts the 3-D data tests: sizes in damaged
// headers must be refused before any buffer is made for them.
extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=256"; }
