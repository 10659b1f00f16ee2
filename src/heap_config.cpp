// Settings for jemalloc, the executable's allocator, read when it starts.
//
// Every stored packet is new heap memory until the store reaches its budget:
// a million of them is some 400 MB, first touched while packets arrive. Backed
// by 4 KB pages that is a hundred thousand page faults, and on a virtual machine
// each may cost several microseconds; in 2 MB pages it is a few hundred. jemalloc
// asks for huge pages with madvise, so this works under the kernel's default
// "madvise" policy, and changes nothing where huge pages are off.
//
// Memory freed is kept for a minute before it goes back to the system (ten
// seconds by default). A filter typed over a full store builds and frees lists
// of a million entries key after key; memory given back and asked for again a
// few seconds later comes back through page faults, and in huge pages through
// the kernel compacting memory, which stalled keystrokes by a hundred
// milliseconds and more. What is kept is bounded by the largest such lists.
extern "C" {
// NOLINTNEXTLINE(readability-identifier-naming): the name jemalloc looks up.
extern const char* const malloc_conf;
const char* const malloc_conf = "thp:always,metadata_thp:auto,dirty_decay_ms:60000";
}
