// Windows backend of the platform seam: Win32 for files and processes, WinHTTP for HTTPS, CNG for
// SHA-1. Text crosses the seam as UTF-8 and becomes UTF-16 here, at the system call.
#include <windows.h>
// windows.h first: the headers below rely on its types.
#include <bcrypt.h>
#include <winhttp.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "platform.h"
#include "winargs.h"

namespace platform {

namespace {

std::wstring wide(std::string_view s) {
    if (s.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

std::string narrow(std::wstring_view w) {
    if (w.empty()) return {};
    int n =
        WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

struct HandleCloser {
    void operator()(HANDLE h) const {
        if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};
using Handle = std::unique_ptr<void, HandleCloser>;

Handle openFile(const fs::path& p, DWORD access, DWORD disposition) {
    // Readers share delete access, so a writer can rename a fresh file over one being read.
    HANDLE h = CreateFileW(p.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    return Handle(h == INVALID_HANDLE_VALUE ? nullptr : h);
}

}  // namespace

std::optional<std::string> env(const char* name) {
    std::wstring wname = wide(name);
    std::wstring buf(256, L'\0');
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        DWORD n = GetEnvironmentVariableW(wname.c_str(), buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string();
        }
        if (n < buf.size()) {
            buf.resize(n);
            return narrow(buf);
        }
        buf.resize(n);  // n is the size needed, terminator included
    }
}

fs::path userCacheDir() {
    auto v = env("LocalAppData");
    if (!v || v->empty()) return {};
    return fs::path(wide(*v));
}

fs::path tempDir() {
    wchar_t buf[MAX_PATH + 2];
    DWORD n = GetTempPathW(MAX_PATH + 2, buf);
    if (n == 0 || n > MAX_PATH + 1) return fs::path(L"C:\\Windows\\Temp");
    return fs::path(std::wstring(buf, n));
}

bool exists(const fs::path& p) {
    return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<Stamp> stamp(const fs::path& p) {
    WIN32_FILE_ATTRIBUTE_DATA a;
    if (!GetFileAttributesExW(p.c_str(), GetFileExInfoStandard, &a) ||
        (a.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    auto join = [](DWORD hi, DWORD lo) { return (static_cast<std::uint64_t>(hi) << 32) | lo; };
    // A replace by rename brings the new file's creation time: it stands in for the identity.
    return Stamp{join(a.nFileSizeHigh, a.nFileSizeLow),
                 join(a.ftLastWriteTime.dwHighDateTime, a.ftLastWriteTime.dwLowDateTime),
                 join(a.ftCreationTime.dwHighDateTime, a.ftCreationTime.dwLowDateTime)};
}

bool makeDirs(const fs::path& p) {
    std::error_code ec;
    fs::create_directories(p, ec);
    return !ec && fs::is_directory(p, ec);
}

std::optional<std::string> readFile(const fs::path& p) {
    Handle f = openFile(p, GENERIC_READ, OPEN_EXISTING);
    if (!f) return std::nullopt;  // missing, no access, or a folder
    std::string out;
    LARGE_INTEGER size;
    if (GetFileSizeEx(f.get(), &size) && size.QuadPart > 0) out.reserve(static_cast<size_t>(size.QuadPart));
    char buf[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(f.get(), buf, sizeof buf, &n, nullptr)) return std::nullopt;
        if (n == 0) break;
        out.append(buf, n);
    }
    return out;
}

namespace {

// Temporary files are the entry's name, this marker, the writer's pid and a random number.
constexpr std::wstring_view kUnfinished = L".tmp";

}  // namespace

bool writeFileAtomic(const fs::path& p, std::string_view bytes) {
    // A name of its own per writer, so two concurrent misses never write into one file.
    thread_local std::mt19937_64 rng{std::random_device{}() ^ GetCurrentThreadId()};
    fs::path tmp = p;
    tmp += std::wstring(kUnfinished) + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(rng());
    bool ok = false;
    {
        Handle f = openFile(tmp, GENERIC_WRITE, CREATE_NEW);
        if (!f) return false;
        ok = true;
        const char* d = bytes.data();
        size_t left = bytes.size();
        while (ok && left > 0) {
            DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
            DWORD n = 0;
            ok = WriteFile(f.get(), d, chunk, &n, nullptr) && n > 0;
            d += n;
            left -= n;
        }
        // The bytes reach the disk before the name does: after a power loss the entry is whole or
        // absent, never empty (any file counts as a hit for good).
        ok = ok && FlushFileBuffers(f.get());
    }
    if (ok) ok = MoveFileExW(tmp.c_str(), p.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!ok) DeleteFileW(tmp.c_str());
    return ok;
}

void removeUnfinished(const fs::path& dir) {
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().native().find(kUnfinished) != std::wstring::npos)
            DeleteFileW(it->path().c_str());
    }
}

Process::Process(Process&& o) noexcept : native(o.native) {
    o.native = -1;
}
Process& Process::operator=(Process&& o) noexcept {
    std::swap(native, o.native);
    return *this;
}
Process::~Process() {
    if (native != -1) CloseHandle(reinterpret_cast<HANDLE>(native));
}

void Process::wait() {
    if (native == -1) return;
    WaitForSingleObject(reinterpret_cast<HANDLE>(native), INFINITE);
}

std::optional<Process> start(const fs::path& exe, const std::vector<std::string>& args) {
    std::wstring line = wide(commandLine(narrow(exe.native()), args));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // No handle is inherited: a browser that outlives us must not keep our listening socket.
    if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return std::nullopt;
    CloseHandle(pi.hThread);
    Process p;
    p.native = reinterpret_cast<std::intptr_t>(pi.hProcess);
    return p;
}

std::optional<fs::path> findOnPath(std::string_view name) {
    auto path = env("PATH");
    if (!path || name.empty()) return std::nullopt;
    std::wstring wname = wide(name);
    bool hasExt = fs::path(wname).has_extension();
    std::string_view rest = *path;
    for (;;) {
        size_t semi = rest.find(';');
        std::string_view dir = rest.substr(0, semi);
        if (dir.size() >= 2 && dir.front() == '"' && dir.back() == '"') dir = dir.substr(1, dir.size() - 2);
        if (!dir.empty()) {  // an empty entry would mean the current folder, which is never searched
            fs::path cand = fs::path(wide(dir)) / wname;
            if (!hasExt) cand += L".exe";
            DWORD attr = GetFileAttributesW(cand.c_str());
            if (attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY)) return cand;
        }
        if (semi == std::string_view::npos) break;
        rest.remove_prefix(semi + 1);
    }
    return std::nullopt;
}

void openURL(const std::string& url) {
    if (auto r = findOnPath("rundll32")) start(*r, {"url.dll,FileProtocolHandler", url});
}

namespace {

struct NetCloser {
    void operator()(HINTERNET h) const {
        if (h) WinHttpCloseHandle(h);
    }
};
using Net = std::unique_ptr<void, NetCloser>;

// Closes the request when the limit passes, which makes a blocked WinHTTP call return with an error:
// per-call time-outs alone cannot bound a body that trickles in. The caller tests expired() before
// each further call, so a closed handle is not used again.
class Deadline {
  public:
    Deadline(HINTERNET req, std::chrono::seconds limit) : req_(req) {
        timer_ = std::thread([this, limit] {
            std::unique_lock lock(m_);
            if (!cv_.wait_for(lock, limit, [this] { return done_; })) {
                expired_ = true;
                WinHttpCloseHandle(req_);
            }
        });
    }
    ~Deadline() { stop(); }
    bool expired() const { return expired_; }
    // Stops the timer; true when it had already closed the request.
    bool stop() {
        {
            std::lock_guard lock(m_);
            done_ = true;
        }
        cv_.notify_all();
        if (timer_.joinable()) timer_.join();
        return expired_;
    }

  private:
    HINTERNET req_;
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false;
    std::atomic<bool> expired_ = false;
    std::thread timer_;
};

std::optional<DWORD> numberHeader(HINTERNET req, DWORD which) {
    DWORD v = 0, size = sizeof v;
    if (!WinHttpQueryHeaders(req, which | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX, &v, &size,
                             WINHTTP_NO_HEADER_INDEX))
        return std::nullopt;
    return v;
}

bool hasHeader(HINTERNET req, DWORD which) {
    DWORD size = 0;
    WinHttpQueryHeaders(req, which, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                        WINHTTP_NO_HEADER_INDEX);
    return GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}

// The exchange itself; returns false on any failure, leaving status 0 when no reply came.
bool exchange(HINTERNET session, const std::wstring& url, HttpReply& r, std::chrono::seconds limit) {
    URL_COMPONENTS uc{};
    uc.dwStructSize = sizeof uc;
    uc.dwHostNameLength = uc.dwUrlPathLength = uc.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &uc)) return false;
    if (uc.nScheme != INTERNET_SCHEME_HTTPS && uc.nScheme != INTERNET_SCHEME_HTTP) return false;
    std::wstring host(uc.lpszHostName, uc.dwHostNameLength);
    std::wstring object(uc.lpszUrlPath, uc.dwUrlPathLength);
    object.append(uc.lpszExtraInfo, uc.dwExtraInfoLength);
    if (object.empty()) object = L"/";

    Net conn(WinHttpConnect(session, host.c_str(), uc.nPort, 0));
    if (!conn) return false;
    DWORD flags = uc.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
    HINTERNET req = WinHttpOpenRequest(conn.get(), L"GET", object.c_str(), nullptr, WINHTTP_NO_REFERER,
                                       WINHTTP_DEFAULT_ACCEPT_TYPES, flags);
    if (!req) return false;
    // The deadline owns the handle from here: it closes it early or, once stopped, we do.
    Deadline deadline(req, limit);
    DWORD redirects = 10;
    WinHttpSetOption(req, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &redirects, sizeof redirects);
    // WinHTTP follows only http and https; an https exchange never turns into plain http. (Only the test
    // build's local upstream begins with http.)
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
    WinHttpSetOption(req, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
    DWORD decode = WINHTTP_DECOMPRESSION_FLAG_ALL;
    WinHttpSetOption(req, WINHTTP_OPTION_DECOMPRESSION, &decode,
                     sizeof decode);  // optional; older systems lack it

    bool ok = WinHttpSendRequest(req, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) &&
              !deadline.expired() && WinHttpReceiveResponse(req, nullptr) && !deadline.expired();
    if (ok) {
        r.status = static_cast<int>(numberHeader(req, WINHTTP_QUERY_STATUS_CODE).value_or(0));
        char buf[65536];
        for (;;) {
            DWORD n = 0;
            if (!WinHttpReadData(req, buf, sizeof buf, &n) || deadline.expired()) {
                ok = false;
                break;
            }
            if (n == 0) break;
            if (r.body.size() + n > kMaxBody) {
                ok = false;
                break;
            }
            r.body.append(buf, n);
        }
        // A plain body shorter than its announced length was cut off. (A decoded body has no
        // Content-Encoding left and is as long as its compressed length or longer.)
        auto announced = ok ? numberHeader(req, WINHTTP_QUERY_CONTENT_LENGTH) : std::nullopt;
        if (ok && announced && !hasHeader(req, WINHTTP_QUERY_CONTENT_ENCODING) && r.body.size() < *announced)
            ok = false;
    }
    if (deadline.stop()) return false;
    WinHttpCloseHandle(req);
    return ok;
}

}  // namespace

HttpReply httpsGet(const std::string& url, std::string_view userAgent, std::chrono::seconds limit) {
    HttpReply r;
    std::wstring ua = wide(userAgent);
    // The system's proxy settings; systems before 8.1 (and some emulators) only know the older mode.
    Net session(WinHttpOpen(ua.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                            WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session)
        session.reset(WinHttpOpen(ua.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                  WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) return r;
    int ms = static_cast<int>(limit.count() * 1000);
    WinHttpSetTimeouts(session.get(), ms, ms, ms, ms);
    r.complete = exchange(session.get(), wide(url), r, limit);
    if (!r.complete) r.body.clear();
    return r;
}

std::array<std::uint8_t, 20> sha1(std::string_view bytes) {
    std::array<std::uint8_t, 20> out{};
    // One provider for the process; providers are safe to share between threads.
    static BCRYPT_ALG_HANDLE alg = [] {
        BCRYPT_ALG_HANDLE a = nullptr;
        if (BCryptOpenAlgorithmProvider(&a, BCRYPT_SHA1_ALGORITHM, nullptr, 0) < 0) a = nullptr;
        return a;
    }();
    BCRYPT_HASH_HANDLE h = nullptr;
    if (!alg || BCryptCreateHash(alg, &h, nullptr, 0, nullptr, 0, 0) < 0) return out;
    const auto* d = reinterpret_cast<const UCHAR*>(bytes.data());
    size_t left = bytes.size();
    bool ok = true;
    while (ok && left > 0) {
        ULONG chunk = left > (1u << 30) ? (1u << 30) : static_cast<ULONG>(left);
        ok = BCryptHashData(h, const_cast<PUCHAR>(d), chunk, 0) >= 0;
        d += chunk;
        left -= chunk;
    }
    if (ok) BCryptFinishHash(h, out.data(), static_cast<ULONG>(out.size()), 0);
    BCryptDestroyHash(h);
    return out;
}

void exitNow() {
    ExitProcess(0);
}

void initProcess() {}

std::size_t raiseFileLimit() {
    // Sockets are kernel handles here, bounded by memory rather than a descriptor table.
    return 8192;
}

}  // namespace platform
