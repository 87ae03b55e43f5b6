// Compiled by the layering tests: one header, seen from one layer.
#include BRISVANE_PROBE_HEADER
