// The Windows suite's first test: it shows that Wine started a program of
// the build's word size. Wine without its 32-bit loader starts no 32-bit
// program and yet exits 0, so every test would pass without running.
#include <cstdio>

int main() {
    std::printf("ran as a %u-bit program\n", unsigned(sizeof(void *) * 8));
    return 0;
}
