// A whole compile of a script whose listing comes near the 8 MB cap: source,
// listing, code words and the gzip step. The same run times zlib's level-9
// deflate alone on the same image (counter deflate_ms), so the compiler's
// own share reads as 1 - deflate_ms / the compile time.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "compiler/driver.h"
#include "compiler/zrc.h"
#include "generate.h"
#include "runtime/zrruntime.h"

static std::string ReadHost(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

static std::string Gunzip(const std::string &gz)
{
    z_stream s{};
    inflateInit2(&s, 31);
    std::string out;
    s.next_in = (Bytef *)gz.data();
    s.avail_in = (uInt)gz.size();
    char buffer[1 << 16];
    int rc;
    do {
        s.next_out = (Bytef *)buffer;
        s.avail_out = sizeof buffer;
        rc = inflate(&s, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - s.avail_out);
    } while (rc == Z_OK);
    inflateEnd(&s);
    return out;
}

static double DeflateMilliseconds(const std::string &image)
{
    auto start = std::chrono::steady_clock::now();
    z_stream s{};
    deflateInit2(&s, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&s, image.size()), '\0');
    s.next_in = (Bytef *)image.data();
    s.avail_in = (uInt)image.size();
    s.next_out = (Bytef *)&out[0];
    s.avail_out = (uInt)out.size();
    deflate(&s, Z_FINISH);
    deflateEnd(&s);
    std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    benchmark::DoNotOptimize(out.data());
    return elapsed.count();
}

static void BM_WholeCompile(benchmark::State &state)
{
    char folder[] = "/tmp/zrbench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    std::string host = folder;
    std::ofstream(host + "/big.zrs", std::ios::binary) << GenerateSource((size_t)state.range(0));
    std::string win = "C:" + host + "/big";
    for (char &c : win)
        if (c == '/')
            c = '\\';
    std::string source = win + ".zrs", zrc = win + ".zrc", log = win + ".log";
    // The console lines of each compile go nowhere.
    FILE *quiet = freopen("/dev/null", "w", stdout);
    for (auto _ : state)
        CompileFile(source.c_str(), zrc.c_str(), log.c_str());
    std::string image = Gunzip(ReadHost(host + "/big.zrc"));
    state.counters["listing_bytes"] = (double)ReadHost(host + "/big.log").size();
    state.counters["image_bytes"] = (double)image.size();
    state.counters["deflate_ms"] = DeflateMilliseconds(image);
    if (quiet)
        fflush(stdout);
    for (const char *name : {"/big.zrs", "/big.zrc", "/big.log"})
        unlink((host + name).c_str());
    rmdir(folder);
}
BENCHMARK(BM_WholeCompile)->Arg(2500000)->Unit(benchmark::kMillisecond)->Iterations(3);
