// fontconfig keeps a few bytes of its start-up state for the life of the
// process; the address sanitizer would report them as ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
