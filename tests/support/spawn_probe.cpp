// A child for the process tests: writes its arguments (one a line), its
// current directory and its open descriptors to standard output. An argument
// "touch=<host path>" also creates that file, so a test can tell it ran.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv) {
    for (int i = 0; i < argc; ++i) {
        printf("arg:%s\n", argv[i]);
        if (strncmp(argv[i], "touch=", 6) == 0) {
            int fd = open(argv[i] + 6, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0)
                close(fd);
        }
    }
    char *cwd = getcwd(nullptr, 0);
    printf("cwd:%s\n", cwd ? cwd : "?");
    free(cwd);
    DIR *dir = opendir("/proc/self/fd");
    if (dir) {
        int own = dirfd(dir);
        while (struct dirent *e = readdir(dir)) {
            if (e->d_name[0] == '.' || atoi(e->d_name) == own)
                continue;
            printf("fd:%s\n", e->d_name);
        }
        closedir(dir);
    }
    return 0;
}
