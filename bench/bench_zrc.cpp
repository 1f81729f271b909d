// A whole compile of a script whose listing comes near the 8 MB cap: source,
// listing, code words and the gzip step, at half and at full size. The same
// run times zlib's level-9 deflate alone on the same image and on the same
// listing, so the compiler's own share reads as a ratio.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "compiler/driver.h"
#include "compiler/zrc.h"
#include "generate.h"
#include "runtime/zrruntime.h"

static std::string ReadHost(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

static std::string Gunzip(const std::string &gz) {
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

// Processor time of the process in milliseconds: on a busy machine wall time
// says more about the neighbours than about the work.
static double CpuMilliseconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6;
}

// zlib's level-9 deflate with gzip framing, alone, over the bytes: the best of
// three runs, in milliseconds of processor time.
static double DeflateMilliseconds(const std::string &bytes) {
    double best = 0;
    for (int run = 0; run < 3; run++) {
        double start = CpuMilliseconds();
        z_stream s{};
        deflateInit2(&s, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
        std::string out(deflateBound(&s, bytes.size()), '\0');
        s.next_in = (Bytef *)bytes.data();
        s.avail_in = (uInt)bytes.size();
        s.next_out = (Bytef *)&out[0];
        s.avail_out = (uInt)out.size();
        deflate(&s, Z_FINISH);
        deflateEnd(&s);
        benchmark::DoNotOptimize(out.data());
        double elapsed = CpuMilliseconds() - start;
        if (run == 0 || elapsed < best)
            best = elapsed;
    }
    return best;
}

// Counters, in processor time: compile_ms (one whole compile),
// deflate_image_ms and deflate_listing_ms (level-9 deflate alone on the
// image and on the listing), and compile_ms over each of them. Two source sizes show whether
// the compile grows linearly.
static void BM_WholeCompile(benchmark::State &state) {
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
    // The console lines of each compile go nowhere; the report still goes
    // to standard output afterwards.
    fflush(stdout);
    int saved = dup(1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    double compileMs = 0;
    int64_t compiles = 0;
    for (auto _ : state) {
        double start = CpuMilliseconds();
        CompileFile(source.c_str(), zrc.c_str(), log.c_str());
        compileMs += CpuMilliseconds() - start;
        compiles++;
    }
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(null);
    std::string image = Gunzip(ReadHost(host + "/big.zrc"));
    std::string listing = ReadHost(host + "/big.log");
    double perCompile = compiles ? compileMs / (double)compiles : 0;
    double deflateImage = DeflateMilliseconds(image);
    double deflateListing = DeflateMilliseconds(listing);
    state.counters["source_bytes"] = (double)state.range(0);
    state.counters["listing_bytes"] = (double)listing.size();
    state.counters["image_bytes"] = (double)image.size();
    state.counters["compile_ms"] = perCompile;
    state.counters["deflate_image_ms"] = deflateImage;
    state.counters["deflate_listing_ms"] = deflateListing;
    state.counters["compile_per_deflate_image"] = deflateImage > 0 ? perCompile / deflateImage : 0;
    state.counters["compile_per_deflate_listing"] =
        deflateListing > 0 ? perCompile / deflateListing : 0;
    for (const char *name : {"/big.zrs", "/big.zrc", "/big.log"})
        unlink((host + name).c_str());
    rmdir(folder);
}
BENCHMARK(BM_WholeCompile)
    ->Arg(1075000)
    ->Arg(2150000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
