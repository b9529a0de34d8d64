// Linux backend of the platform seam: POSIX calls, libcurl for HTTPS, libcrypto for SHA-1.
#include <curl/curl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <openssl/evp.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "platform.h"

extern char** environ;

namespace platform {

std::optional<std::string> env(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

fs::path userCacheDir() {
    if (auto x = env("XDG_CACHE_HOME"); x && !x->empty()) return *x;
    if (auto h = env("HOME"); h && !h->empty()) return fs::path(*h) / ".cache";
    return {};
}

fs::path tempDir() {
    std::error_code ec;
    fs::path t = fs::temp_directory_path(ec);
    return ec ? fs::path("/tmp") : t;
}

bool exists(const fs::path& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

std::optional<Stamp> stamp(const fs::path& p) {
    struct stat st;
    if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    auto ns = static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1'000'000'000u +
              static_cast<std::uint64_t>(st.st_mtim.tv_nsec);
    return Stamp{static_cast<std::uint64_t>(st.st_size), ns, static_cast<std::uint64_t>(st.st_ino)};
}

bool makeDirs(const fs::path& p) {
    // Parent first, each missing folder with 0755 (less what the umask takes).
    fs::path at;
    for (const auto& part : p) {
        at /= part;
        if (::mkdir(at.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> readFile(const fs::path& p) {
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string out;
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;  // a folder of that name, or an I/O error
        }
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

namespace {

// Temporary files are the entry's name, this marker, the writer's pid and a random number.
constexpr std::string_view kUnfinished = ".tmp";

bool syncFolder(const fs::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

bool writeFileAtomic(const fs::path& p, std::string_view bytes) {
    // The temporary name is unique per writer, so two concurrent misses never write into one file.
    thread_local std::mt19937_64 rng{std::random_device{}()};
    fs::path tmp = p;
    tmp += std::string(kUnfinished) + std::to_string(::getpid()) + "-" + std::to_string(rng());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const char* d = bytes.data();
    size_t left = bytes.size();
    bool ok = true;
    while (left > 0) {
        ssize_t n = ::write(fd, d, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        d += n;
        left -= static_cast<size_t>(n);
    }
    // The bytes reach the disk before the name does: after a power loss the entry is whole or absent,
    // never empty (any file counts as a hit for good).
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(tmp.c_str(), p.c_str()) == 0;
    if (!ok) ::unlink(tmp.c_str());
    // The rename itself is kept only once the folder is synced.
    return ok && syncFolder(p.parent_path().empty() ? fs::path(".") : p.parent_path());
}

void removeUnfinished(const fs::path& dir) {
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.find(kUnfinished) != std::string::npos) ::unlink(it->path().c_str());
    }
}

Process::Process(Process&& o) noexcept : native(o.native) {
    o.native = -1;
}
Process& Process::operator=(Process&& o) noexcept {
    std::swap(native, o.native);
    return *this;
}
Process::~Process() = default;  // a pid holds no resource; an unwaited child is reaped by init after we exit

void Process::wait() {
    if (native <= 0) return;
    int status = 0;
    while (::waitpid(static_cast<pid_t>(native), &status, 0) < 0 && errno == EINTR) {
    }
    native = -1;
}

std::optional<Process> start(const fs::path& exe, const std::vector<std::string>& args) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&fa, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    // Nothing else of ours goes along: a browser that kept the listening socket would hold the port, the
    // single-instance lock, after the launcher ended, and the next start would find it taken.
    posix_spawn_file_actions_addclosefrom_np(&fa, 3);
    std::vector<char*> argv;
    std::string arg0 = exe.string();
    argv.push_back(arg0.data());
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, arg0.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return std::nullopt;
    Process p;
    p.native = pid;
    return p;
}

std::optional<fs::path> findOnPath(std::string_view name) {
    auto path = env("PATH");
    if (!path || name.empty()) return std::nullopt;
    std::string_view rest = *path;
    while (true) {
        size_t colon = rest.find(':');
        std::string_view dir = rest.substr(0, colon);
        fs::path cand = fs::path(dir.empty() ? "." : std::string(dir)) / std::string(name);
        if (::access(cand.c_str(), X_OK) == 0) {
            struct stat st;
            if (::stat(cand.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return cand;
        }
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

void openURL(const std::string& url) {
    if (auto xdg = findOnPath("xdg-open")) start(*xdg, {url});
}

namespace {

size_t collect(char* data, size_t size, size_t n, void* user) {
    auto* body = static_cast<std::string*>(user);
    if (body->size() + size * n > kMaxBody) return 0;  // libcurl ends the exchange with an error
    body->append(data, size * n);
    return size * n;
}

// libcurl and the TLS stack behind it are loaded on the first cache miss, not at start: they are
// most of the process's memory and start-up time, and after one run with a network there are no
// misses at all.
struct Curl {
    decltype(&curl_global_init) globalInit;
    decltype(&curl_easy_init) init;
    CURLcode (*setopt)(CURL*, CURLoption, ...);
    decltype(&curl_easy_perform) perform;
    CURLcode (*getinfo)(CURL*, CURLINFO, ...);
    decltype(&curl_easy_cleanup) cleanup;
};

std::optional<Curl> loadCurl() {
    void* lib = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return std::nullopt;
    auto sym = [lib](const char* name) { return ::dlsym(lib, name); };
    Curl c{
        reinterpret_cast<decltype(Curl::globalInit)>(sym("curl_global_init")),
        reinterpret_cast<decltype(Curl::init)>(sym("curl_easy_init")),
        reinterpret_cast<decltype(Curl::setopt)>(sym("curl_easy_setopt")),
        reinterpret_cast<decltype(Curl::perform)>(sym("curl_easy_perform")),
        reinterpret_cast<decltype(Curl::getinfo)>(sym("curl_easy_getinfo")),
        reinterpret_cast<decltype(Curl::cleanup)>(sym("curl_easy_cleanup")),
    };
    if (!c.globalInit || !c.init || !c.setopt || !c.perform || !c.getinfo || !c.cleanup) return std::nullopt;
    if (c.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) return std::nullopt;
    return c;
}

}  // namespace

HttpReply httpsGet(const std::string& url, std::string_view userAgent, std::chrono::seconds limit) {
    static const std::optional<Curl> curl = loadCurl();  // thread-safe one-time load
    HttpReply r;
    if (!curl) return r;
    std::unique_ptr<CURL, decltype(curl->cleanup)> c(curl->init(), curl->cleanup);
    if (!c) return r;
    std::string ua(userAgent);
    curl->setopt(c.get(), CURLOPT_URL, url.c_str());
    curl->setopt(c.get(), CURLOPT_USERAGENT, ua.c_str());
    curl->setopt(c.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl->setopt(c.get(), CURLOPT_MAXREDIRS, 10L);
    curl->setopt(c.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(limit.count() * 1000));
    curl->setopt(c.get(), CURLOPT_NOSIGNAL, 1L);
    curl->setopt(c.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects keep the scheme the exchange began with: https never turns into plain http. (Only the
    // test build's local upstream begins with http.)
    curl->setopt(c.get(), CURLOPT_REDIR_PROTOCOLS_STR, url.starts_with("https:") ? "https" : "http");
    curl->setopt(c.get(), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBody));
    curl->setopt(c.get(), CURLOPT_WRITEFUNCTION, collect);
    curl->setopt(c.get(), CURLOPT_WRITEDATA, &r.body);
    CURLcode rc = curl->perform(c.get());
    long status = 0;
    curl->getinfo(c.get(), CURLINFO_RESPONSE_CODE, &status);
    r.status = static_cast<int>(status);
    r.complete = rc == CURLE_OK;
    if (!r.complete) r.body.clear();
    return r;
}

std::array<std::uint8_t, 20> sha1(std::string_view bytes) {
    std::array<std::uint8_t, 20> out{};
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), out.data(), &n, EVP_sha1(), nullptr);
    return out;
}

void exitNow() {
    ::_exit(0);
}

void initProcess() {
    // Each connection runs on its own thread; glibc would give every one an arena of its own and keep it
    // after the thread ends, tripling the resident size after a burst of requests.
    mallopt(M_ARENA_MAX, 1);
}

std::size_t raiseFileLimit() {
    struct rlimit rl;
    if (::getrlimit(RLIMIT_NOFILE, &rl) != 0) return 1024;
    if (rl.rlim_cur < rl.rlim_max) {
        struct rlimit raised = rl;
        raised.rlim_cur = rl.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) rl = raised;
    }
    return rl.rlim_cur == RLIM_INFINITY ? std::size_t(1) << 20 : static_cast<std::size_t>(rl.rlim_cur);
}

}  // namespace platform
