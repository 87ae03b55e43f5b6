// GIO keeps the desktop's content-type data (descriptions read from
// shared-mime-info) for the life of the process; it is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libgio-2.0\n"; }
