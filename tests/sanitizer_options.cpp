// AddressSanitizer's defaults for the sanitized programs built against a
// newer Abseil than their unsanitized Abseil library was (see the top
// CMakeLists.txt): Abseil's marks on unused hash table slots are not made.
// An ASAN_OPTIONS setting given in the environment still comes on top.
extern "C" const char* __asan_default_options() {
    return "allow_user_poisoning=0";
}
