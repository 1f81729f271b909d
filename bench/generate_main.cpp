// zrgensource BYTES > file.zrs: writes a generated source of about BYTES bytes.
#include <cstdio>
#include <cstdlib>

#include "generate.h"

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: zrgensource BYTES\n");
        return 2;
    }
    std::string source = GenerateSource(strtoull(argv[1], nullptr, 10));
    fwrite(source.data(), 1, source.size(), stdout);
    return 0;
}
