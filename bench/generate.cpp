/*
 * Builds script text by appending fixed sample statements in turn until the requested size is
 * reached. The last statement is kept whole, so the result can run past `bytes` by up to one
 * statement, and a request of 0 gives an empty string.
 */
#include "generate.h"

std::string GenerateSource(size_t bytes) {
    static const char *const shapes[] = {
        "(1 2 add)\r\n",
        "(\"C:\\\\data\\tfile\" 3 strleft) ; a comment after code\r\n",
        "([] 0 arrayinsert)\r\n",
        "\r\n; a comment line\r\n",
        "(1\r\n  2 add)\r\n",
        "('single \\' quoted' consolewrite) // another comment\r\n",
        "\t(x atref)\r\n",
        "total = a+b*3-f(x, 2)\r\n",
        "text \"count\" count, p->sizex\r\n",
        "set x 5 y (x + 1)*2\r\n",
        "myproc 1, \"two\", a[i][j]\r\n",
        "inc counter 2\r\n",
        "local v = @name // a comment\r\n",
    };
    const size_t count = sizeof shapes / sizeof shapes[0];
    std::string source;
    // Every statement is under 64 bytes, so the final append fits in the reserved space and the
    // string does not grow again.
    source.reserve(bytes + 64);
    for (size_t i = 0; source.size() < bytes; i++)
        source += shapes[i % count];
    return source;
}
