// main.cpp — the quillmoor executable.
#include <cstdio>

int main() {
    std::puts("quillmoor");
    return 0;
}
