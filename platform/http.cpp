/*
 * Carries out one blocking HTTP exchange through libcurl. Perform checks the host, builds the URL
 * from separate parts, sets up a fresh easy handle and runs it on the caller's thread. While it
 * runs, libcurl calls back into OnWrite and OnProgress, which share one STransfer on Perform's
 * stack and record there why a transfer was ended. Perform then turns that record, ahead of
 * libcurl's own code, into a Result or a rethrown exception. State kept between calls is the
 * one-time libcurl setup and the time limits and authority file, the latter two under g_caLock.
 */
#include "platform/http.h"

#include <exception>
#include <memory>
#include <mutex>

#include <curl/curl.h>

namespace platform::http {
namespace {

std::once_flag g_curlInit;
std::mutex g_caLock;
std::string g_caFile;
std::chrono::milliseconds g_connectLimit = kConnectLimit;  // under g_caLock, as the file
std::chrono::seconds g_stallLimit = kStallLimit;

// An empty host fails. So do ':', '@', '/' and '[', which means that a port, a user name or a
// bracketed IPv6 literal cannot ride along in the host; the port has its own field.
bool ValidHost(const std::string& host) {
    if (host.empty()) return false;
    for (char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '.' || c == '_';
        if (!ok) return false;
    }
    return true;
}

// '%' passes through unchanged, so an object that is already encoded is not encoded twice, and '?'
// stays for Perform to split on. For example, "a b#c" becomes "a%20b%23c".
std::string EncodeObject(const std::string& object) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : object) {
        // Unsigned first: with a signed char, bytes from 0x80 up would be negative, and c >> 4
        // would index outside kHex.
        const auto c = static_cast<uint8_t>(ch);
        if (c <= 0x20 || c >= 0x7F || c == '#') {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

struct STransfer {
    const std::function<void(const void*, size_t)>* onData = nullptr;
    const std::function<bool()>* cancelled = nullptr;
    uint64_t maxBody = 0;
    uint64_t received = 0;
    bool stopped = false;
    bool tooLarge = false;
    // What a caller's function threw: it cannot pass through libcurl's C frames, so the transfer
    // stops and Perform throws it again once libcurl has returned.
    std::exception_ptr thrown;

    // The answer sticks: once stopped is set, the caller's function is not asked again. An empty
    // function counts as "never cancelled". A throw also sets stopped, so both callbacks end the
    // transfer the same way.
    bool Stop() {
        try {
            if (!stopped && *cancelled && (*cancelled)()) stopped = true;
        } catch (...) {
            thrown = std::current_exception();
            stopped = true;
        }
        return stopped;
    }
};

size_t OnWrite(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<STransfer*>(user);
    if (t->Stop()) return 0;  // anything short of the full size ends the transfer
    // Compared by subtraction so that the sum cannot overflow; received never passes maxBody, so
    // the difference cannot wrap. With maxBody 100 and received 90, a piece of 11 exceeds the 10
    // left and is dropped whole, not cut to fit.
    if (t->maxBody != 0 && size * count > t->maxBody - t->received) {
        t->tooLarge = true;
        return 0;
    }
    t->received += size * count;
    try {
        if (*t->onData) (*t->onData)(data, size * count);
    } catch (...) {
        t->thrown = std::current_exception();
        t->stopped = true;
        return 0;
    }
    return size * count;
}

// A nonzero return makes libcurl abort, which lets a cancel take effect even when no body data
// arrives.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<STransfer*>(user)->Stop() ? 1 : 0;
}

struct SCurlDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

void SetTimeLimitsForTests(std::chrono::milliseconds connect, std::chrono::seconds stall) {
    std::lock_guard lk(g_caLock);
    g_connectLimit = connect.count() > 0 ? connect : std::chrono::milliseconds(kConnectLimit);
    g_stallLimit = stall.count() > 0 ? stall : kStallLimit;
}

void SetTrustedAuthoritiesForTests(std::string pemFile) {
    std::lock_guard lk(g_caLock);
    g_caFile = std::move(pemFile);
}

Result Perform(const Request& request, const std::function<void(const void* data, size_t size)>& onData,
               const std::function<bool()>& cancelled, std::string* error) {
    auto fail = [error](std::string why) {
        if (error) *error = std::move(why);
        return Result::Failed;
    };
    if (!ValidHost(request.host)) return fail("bad host name");
    std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    std::unique_ptr<CURL, SCurlDeleter> curl(curl_easy_init());
    std::unique_ptr<CURLU, SCurlDeleter> url(curl_url());
    if (!curl || !url) return fail("out of memory");

    // The target goes in by parts, so nothing in the host or the object can change where the
    // request goes.
    const std::string object = EncodeObject(request.object);
    // Split at the first '?': "a/b?x=1" gives path "/a/b" and query "x=1". Without one, question
    // is npos and substr takes the whole object as the path.
    const size_t question = object.find('?');
    const std::string path = "/" + object.substr(0, question);
    bool ok = curl_url_set(url.get(), CURLUPART_SCHEME, request.tls ? "https" : "http", 0) == CURLUE_OK &&
              curl_url_set(url.get(), CURLUPART_HOST, request.host.c_str(), 0) == CURLUE_OK &&
              curl_url_set(url.get(), CURLUPART_PATH, path.c_str(), 0) == CURLUE_OK;
    if (ok && request.port != 0)
        ok = curl_url_set(url.get(), CURLUPART_PORT, std::to_string(request.port).c_str(), 0) == CURLUE_OK;
    if (ok && question != std::string::npos)
        ok = curl_url_set(url.get(), CURLUPART_QUERY, object.substr(question + 1).c_str(), 0) == CURLUE_OK;
    if (!ok) return fail("bad address");

    curl_slist* list = nullptr;
    std::vector<std::string> lines = request.headers;
    lines.push_back("Expect:");  // no "100-continue" round trip before a larger body
    for (const std::string& line : lines) {
        // A failed append returns null and leaves the old list allocated, so list is overwritten
        // only after the check and freed by hand until headers owns it.
        curl_slist* more = curl_slist_append(list, line.c_str());
        if (!more) {
            curl_slist_free_all(list);
            return fail("out of memory");
        }
        list = more;
    }
    std::unique_ptr<curl_slist, SCurlDeleter> headers(list);

    STransfer transfer;
    transfer.onData = &onData;
    transfer.cancelled = &cancelled;
    transfer.maxBody = request.maxBodyBytes;
    char errorText[CURL_ERROR_SIZE] = {};
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_CURLU, url.get());
    curl_easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    {
        // libcurl copies the file name, so the lock is needed just while the settings are read,
        // not during the transfer; later changes affect later requests.
        std::lock_guard lk(g_caLock);
        if (!g_caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, g_caFile.c_str());
        // A server that never answers, stops or trickles must not hold the request for good.
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(g_connectLimit.count()));
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, kStallBytesPerSecond);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(g_stallLimit.count()));
    }
    if (!request.userAgent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, request.userAgent.c_str());
    if (!request.referer.empty()) curl_easy_setopt(h, CURLOPT_REFERER, request.referer.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    if (request.post) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        // The explicit size lets the body hold zero bytes. POSTFIELDS keeps the pointer without
        // copying, so request.body must stay unchanged until curl_easy_perform returns.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
    }
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnWrite);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    // Progress calls are off by default; without this OnProgress would never run.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    // A stated length above the bound ends the request before its body; the count in OnWrite
    // stops a reply that states none or sends more.
    if (request.maxBodyBytes != 0)
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));

    // Asked once before connecting, so a request already cancelled opens no connection.
    if (transfer.Stop()) {
        if (transfer.thrown) std::rethrow_exception(transfer.thrown);
        return Result::Cancelled;
    }
    const CURLcode code = curl_easy_perform(h);
    // The order matters: a throw also sets stopped, so it is tested first, and an ended transfer
    // comes back from libcurl as an error code that would otherwise be reported as Failed.
    if (transfer.thrown) std::rethrow_exception(transfer.thrown);
    if (transfer.stopped) return Result::Cancelled;
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        fail("the reply is longer than " + std::to_string(request.maxBodyBytes) + " bytes");
        return Result::TooLarge;
    }
    if (code == CURLE_OK) return Result::Complete;
    return fail(errorText[0] ? errorText : curl_easy_strerror(code));
}

}  // namespace platform::http
