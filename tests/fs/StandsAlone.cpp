// Links the whole file-system library and nothing above it (tests/fs/CMakeLists.txt): it runs
// nothing.
int main()
{
    return 0;
}
