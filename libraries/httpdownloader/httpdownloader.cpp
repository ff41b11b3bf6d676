/*
 * Runs one HTTP request at a time on a worker thread and hands its reply to script calls. Start
 * ends the previous request, empties the body and gives the worker its own copy of the request;
 * the worker appends to the shared CResponse, whose lock covers each access. The script polls
 * until the worker is over, and the functions that consume the body refuse before that. The text
 * conversions at the end need no downloader and work on the referenced string alone.
 */
#include "libraries/httpdownloader/httpdownloader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "foundation/common/codepage.h"
#include "foundation/common/trace.h"
#include "foundation/fileimage/fileimage.h"
#include "libraries/binding/binding.h"
#include "platform/http.h"
#include "vm/bounds.h"

namespace httpdownloader {
namespace {

// The worker's exit code for a request that did not complete; 0 stands for a complete one.
constexpr uint32_t kWorkerFailed = 0xFFFFFFFFu;
constexpr uint32_t kLargestPort = 65535;
constexpr char kFormContentType[] = "Content-Type: application/x-www-form-urlencoded";
constexpr char kUserAgent[] = "Downloader";

std::unique_ptr<CHTTPDownloader> g_downloader;

// Searching backwards from position 0 can only match at the start, so the rest of the text is not
// scanned.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// "%u": white space, an optional sign, digits; nothing read leaves 0. Values past 32 bits stop
// at the largest one (no port either way).
uint32_t ReadUnsigned(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint64_t value = 0;
    // The value is at most 4294967295 before each step, so multiplying by ten cannot overflow 64
    // bits. The early return skips the sign: a number that is too large gives the same maximum
    // with or without a minus.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
        if (value > std::numeric_limits<uint32_t>::max()) return std::numeric_limits<uint32_t>::max();
    }
    // A minus wraps modulo 2^32: "-1" becomes 4294967295, which is above kLargestPort, so the
    // request then fails in the worker.
    return negative ? static_cast<uint32_t>(0u - static_cast<uint32_t>(value)) : static_cast<uint32_t>(value);
}

}  // namespace

SURLParts SplitURL(const std::string& url) {
    SURLParts parts;
    std::string rest = url;
    if (StartsWith(rest, "http://")) {
        rest.erase(0, 7);
    } else if (StartsWith(rest, "https://")) {
        rest.erase(0, 8);
        parts.tls = true;
    }
    const size_t slash = rest.find('/');
    // Without a slash the count is npos, which takes the whole rest as the host part.
    const std::string hostPart = rest.substr(0, slash);
    if (slash != std::string::npos) parts.object = rest.substr(slash + 1);
    const size_t colon = hostPart.find(':');
    if (colon == std::string::npos) {
        parts.host = hostPart;
        parts.port = parts.tls ? 443 : 80;
    } else {
        parts.host = hostPart.substr(0, colon);
        // A colon replaces the scheme's default port even with no digits after it: "a.b:" gives
        // port 0.
        parts.port = ReadUnsigned(hostPart.substr(colon + 1));
    }
    return parts;
}

// ---- CResponse ---------------------------------------------------------------------------

void CResponse::Clear() {
    std::lock_guard lk(m_lock);
    m_bytes.clear();
    m_front = 0;
    m_overflowed = false;
}

bool CResponse::Append(const void* data, size_t size) {
    std::lock_guard lk(m_lock);
    // Once bytes have been lost nothing more is accepted, so the body can never have a gap in it.
    if (m_overflowed) return false;
    // Consumed bytes go once they are the larger part, so reading from the front stays cheap.
    if (m_front > 0 && m_front >= m_bytes.size() / 2) {
        // With 600 of 1000 bytes consumed, 400 move to the front; the bytes moved never exceed
        // those consumed by more than one.
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(m_front));
        m_front = 0;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    try {
        m_bytes.insert(m_bytes.end(), bytes, bytes + size);
    } catch (const std::bad_alloc&) {
        // A reply larger than the memory left ends the request, never the game.
        std::vector<uint8_t>().swap(m_bytes);
        // The swap gives the buffer back, which clear() would not promise. The front has to return
        // to 0 with it, or Size() would subtract it from an empty store and wrap.
        m_front = 0;
        m_overflowed = true;
        return false;
    }
    return true;
}

bool CResponse::Overflowed() const {
    std::lock_guard lk(m_lock);
    return m_overflowed;
}

size_t CResponse::Size() const {
    std::lock_guard lk(m_lock);
    return m_bytes.size() - m_front;
}

// Bytes behind the first NUL are dropped too: a body of "ab", NUL, "cd" returns "ab" and leaves
// nothing to read.
std::string CResponse::TakeText() {
    std::lock_guard lk(m_lock);
    const char* begin = reinterpret_cast<const char*>(m_bytes.data()) + m_front;
    const size_t size = m_bytes.size() - m_front;
    // An empty store may have no data pointer at all, which memchr must not see.
    const void* nul = size ? std::memchr(begin, 0, size) : nullptr;
    std::string text(begin, nul ? static_cast<const char*>(nul) - begin : size);
    m_bytes.clear();
    m_front = 0;
    return text;
}

// Runs one read over the unconsumed bytes while holding the lock, then moves the front by what the
// reader used. A failed read returns before that, so the same bytes can be read again as another
// type.
template <class F>
bool CResponse::ReadFront(F read) {
    std::lock_guard lk(m_lock);
    fileimage::CFileImageAnalyser reader(m_bytes.data() + m_front, m_bytes.size() - m_front);
    if (!read(reader)) return false;
    m_front += reader.GetPosition();
    return true;
}

// The byte is widened without a sign: 0xFF gives 255, not -1.
bool CResponse::ReadByte(int32_t& value) {
    return ReadFront([&](fileimage::CFileImageAnalyser& r) {
        uint8_t b = 0;
        if (!r.ReadByte(b)) return false;
        value = b;
        return true;
    });
}

bool CResponse::ReadInt(int32_t& value) {
    return ReadFront([&](fileimage::CFileImageAnalyser& r) { return r.ReadInt32(value); });
}

bool CResponse::ReadFloat(float& value) {
    return ReadFront([&](fileimage::CFileImageAnalyser& r) { return r.ReadFloat(value); });
}

bool CResponse::ReadString(std::string& text) {
    return ReadFront([&](fileimage::CFileImageAnalyser& r) { return r.ReadString(text); });
}

// ---- CHTTPDownloader ---------------------------------------------------------------------

CHTTPDownloader::~CHTTPDownloader() { Stop(); }

bool CHTTPDownloader::StartGet(const std::string& url) { return Start(url, false, ""); }

bool CHTTPDownloader::StartPost(const std::string& url, const std::string& postData) {
    return Start(url, true, postData);
}

// The Stop here finds the worker already over, so it cancels nothing and only closes the handles;
// the body stays for the readers.
bool CHTTPDownloader::IsDownloading() {
    if (IsRunning()) return true;
    Stop();
    return false;
}

// Blocks the caller until the worker has returned. The worker holds plain pointers to m_cancel and
// m_response, so the event may be closed only after the wait. With no worker, or one that is over,
// no signal is sent.
void CHTTPDownloader::Stop() {
    if (m_thread.IsValid() && !m_thread.Wait(0)) {
        m_cancel.Set();
        m_thread.Wait(thread::kInfinite);
    }
    m_thread.Close();
    m_cancel.Reset();
    m_cancel.Close();
}

bool CHTTPDownloader::Start(const std::string& url, bool post, const std::string& postData) {
    // This must come first: a worker still running would append to the body that is cleared next.
    Stop();
    m_response.Clear();
    m_url = url;
    m_post = post;
    m_postData = post ? postData : std::string();
    // Stop closed the previous event, so each request makes its own.
    if (!m_cancel.Create(false)) return false;

    platform::http::Request request;
    const SURLParts parts = SplitURL(m_url);
    request.tls = parts.tls;
    request.host = parts.host;
    request.object = parts.object;
    request.post = m_post;
    request.body = m_postData;
    if (m_post) request.headers.push_back(kFormContentType);
    request.userAgent = kUserAgent;
    request.referer = parts.host;
    request.maxBodyBytes = kMaxResponseBytes;
    const bool portUsable = parts.port <= kLargestPort;
    // An unusable port is passed as 0 only to fill the field; the worker returns before the
    // request is performed. StartGet and StartPost can therefore still give true for such an
    // address.
    request.port = static_cast<uint16_t>(portUsable ? parts.port : 0);
    thread::CEvent* cancel = &m_cancel;
    CResponse* response = &m_response;
    // The request is moved into the worker's function, so the worker reads none of the
    // downloader's strings. The two pointers stay valid because the class cannot be copied and its
    // destructor waits for the worker.
    return m_thread.Start(
        [request = std::move(request), portUsable, cancel, response]() -> uint32_t {
            if (!portUsable) {
                common::TraceOutputLine("HTTPDownloader: the port does not exist");
                return kWorkerFailed;
            }
            response->Clear();
            std::string error;
            // The result of Append is not looked at here; the second callback ends the transfer
            // instead, on an overflow or when Wait(0) finds the cancel event set, without
            // blocking.
            const platform::http::Result result = platform::http::Perform(
                request, [response](const void* data, size_t size) { response->Append(data, size); },
                [cancel, response] { return response->Overflowed() || cancel->Wait(0); }, &error);
            // Checked before the result, because an overflow stops the transfer the same way a
            // cancel does.
            if (response->Overflowed()) {
                common::TraceOutputLine("HTTPDownloader: the reply does not fit in memory");
                return kWorkerFailed;
            }
            if (result == platform::http::Result::TooLarge) {
                // What arrived is no whole reply: nothing of it is kept.
                response->Clear();
                common::TraceOutputLine("HTTPDownloader: " + error);
                return kWorkerFailed;
            }
            // Unlike the two cases above, the bytes that arrived before a failure stay in the body
            // and can be read.
            if (result == platform::http::Result::Failed) common::TraceOutputLine("HTTPDownloader: " + error);
            return result == platform::http::Result::Complete ? 0 : kWorkerFailed;
        },
        "the HTTP download thread");
}

// ---- Letter pairs ------------------------------------------------------------------------

std::string EncodeLetterPairs(const std::string& text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        // Where char is signed, bytes above 127 would divide as negative numbers without this
        // cast. Byte 200 gives 7 and 18, so "HS".
        const auto b = static_cast<uint8_t>(c);
        out += static_cast<char>('A' + b / 26);
        out += static_cast<char>('A' + b % 26);
    }
    return out;
}

bool DecodeLetterPairs(const std::string& text, std::string& bytes) {
    // The two arguments must be different strings, since `bytes` is emptied before `text` is read.
    if (text.size() % 2 != 0) return false;
    bytes.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const auto c = static_cast<uint8_t>(text[i]);
        const auto d = static_cast<uint8_t>(text[i + 1]);
        // 'A' * 26 + 'A' is 1755, and adding 37 makes 1792, a multiple of 256, so "AA" gives 0.
        // "HS" gives 72 * 26 + 83 + 37 = 1992, which is 200 modulo 256. Characters other than
        // capitals are not refused.
        bytes += static_cast<char>(static_cast<uint8_t>((c * 26 + d + 37) % 256));
    }
    return true;
}

// ---- Component and dispatcher ------------------------------------------------------------

bool CreateHTTPDownloader() {
    // Destroying the old downloader first waits for its worker, so two requests never overlap.
    g_downloader.reset();
    g_downloader = std::make_unique<CHTTPDownloader>();
    return true;
}

void ReleaseHTTPDownloader() { g_downloader.reset(); }

CHTTPDownloader* GetHTTPDownloader() { return g_downloader.get(); }

namespace {

using vormelvm::ArgAt;
using vormelvm::CHLLArg;
using vormelvm::CHLLValue;

std::string DownloadTextOf(IString* s) {
    const char* text = s ? s->GetString() : nullptr;
    return text ? text : "";
}

// Functions 5-9: nothing while the worker runs; otherwise the finished worker is closed first.
bool ReadResponse(CHTTPDownloader* d, uint32_t function, const CHLLArg& arg) {
    if (!d || d->IsRunning()) return false;
    d->Stop();
    CResponse& response = d->Response();
    switch (function) {
    case kTakeResponseText: {
        IString* out = arg.GetRefString();
        // Tested before TakeText, which empties the body: a missing reference loses nothing.
        if (!out) return false;
        out->SetString(response.TakeText().c_str());
        return true;
    }
    case kReadResponseByte:
    case kReadResponseInt: {
        int32_t* out = arg.GetRefInt();
        int32_t value = 0;
        // The reference is tested first, so without one no bytes are consumed; the script's
        // variable changes only on success.
        if (!out || !(function == kReadResponseByte ? response.ReadByte(value) : response.ReadInt(value))) return false;
        *out = value;
        return true;
    }
    case kReadResponseFloat: {
        int32_t* out = arg.GetRefFloat();
        float value = 0;
        if (!out || !response.ReadFloat(value)) return false;
        // The float's slot is reached through an int pointer, so its bits are copied: 1.0 is
        // stored as 0x3F800000, not as the integer 1.
        std::memcpy(out, &value, sizeof value);
        return true;
    }
    case kReadResponseString: {
        IString* out = arg.GetRefString();
        std::string text;
        if (!out || !response.ReadString(text)) return false;
        out->SetString(text.c_str());
        return true;
    }
    default: return false;
    }
}

// Functions 10-13 act on the reference alone, also while a request runs.
bool ConvertText(uint32_t function, const CHLLArg& arg) {
    IString* s = arg.GetRefString();
    if (!s) return false;
    const std::string text = DownloadTextOf(s);
    std::string out;
    bool ok = false;
    switch (function) {
    case kConvertUtf8ToSjis: ok = common::ConvertUtf8ToSjis(out, text); break;
    case kConvertSjisToUtf8: ok = common::ConvertSjisToUtf8(out, text); break;
    case kEncodeLetterPairs:
        // Twice the text: known before it is built.
        if (!vormelvm::StringFits(int64_t{2} * static_cast<int64_t>(text.size()))) return false;
        out = EncodeLetterPairs(text);
        ok = true;
        break;
    case kDecodeLetterPairs:
        // An odd length leaves before SetString, so the script's string keeps its text.
        if (!DecodeLetterPairs(text, out)) return false;
        ok = true;
        break;
    default: return false;
    }
    // A text past the longest string is refused (reported) and the string keeps its text.
    if (!vormelvm::StringFits(static_cast<int64_t>(std::strlen(out.c_str())))) return false;
    // Stored as a C string, so decoded bytes end at the first NUL; the length check above measures
    // the same way. The text is replaced even when a conversion returned false.
    s->SetString(out.c_str());
    return ok;
}

void NoDownloader() { common::TraceOutputLine("HTTPDownloader: the component was not created"); }

}  // namespace

CHLLValue* Dispatch(CHLLValue* result, uint32_t function, std::vector<CHLLArg>& args) {
    if (function > kDecodeLetterPairs) {
        result->InitInvalid();
        return result;
    }
    CHTTPDownloader* d = g_downloader.get();
    // Only the functions up to kReadResponseString need the component; the conversions after it
    // work without one.
    if (!d && function <= kReadResponseString) NoDownloader();
    const CHLLArg& a0 = ArgAt(args, 0);
    switch (function) {
    case kStartGet: result->InitBool(d && d->StartGet(a0.ToString())); break;
    case kStartPost: result->InitBool(d && d->StartPost(a0.ToString(), ArgAt(args, 1).ToString())); break;
    case kIsDownloading: result->InitBool(d && d->IsDownloading()); break;
    case kCancelDownload:
        if (d) d->Stop();
        result->InitVoid();
        break;
    case kGetResponseSize:
        // Clamped before the cast, so a large size cannot turn negative.
        result->InitInt(d ? static_cast<int32_t>(std::min<size_t>(d->GetResponseSize(), INT32_MAX)) : 0);
        break;
    case kTakeResponseText:
    case kReadResponseByte:
    case kReadResponseInt:
    case kReadResponseFloat:
    case kReadResponseString: result->InitBool(ReadResponse(d, function, a0)); break;
    default: result->InitBool(ConvertText(function, a0)); break;
    }
    return result;
}

bool RegisterHTTPDownloaderLibrary() { return hllbinder::RegisterBuiltinLibrary<kHTTPDownloaderLibrary, &Dispatch>(); }

}  // namespace httpdownloader
