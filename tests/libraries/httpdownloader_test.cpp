// HTTPDownloader against a loopback server: what goes on the wire for GET and POST, the body
// read while and after the worker runs, cancelling, TLS with certificate checks, and the text
// conversions.
#include "libraries/httpdownloader/httpdownloader.h"

#include <bit>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/http.h"
#include "tests/libraries/support/loopbackhttp.h"
#include "tests/libraries/support/savelibs.h"
#include "tests/support/buildpaths.h"

namespace {

using namespace httpdownloader;
using dispatchrun::Args;
using loopbackhttp::SReply;

// Polls, bounded, until the condition holds.
template <class F>
bool Eventually(F condition) {
    // Gives up after 3000 waits of 5 ms, at least 15 seconds. The condition is tried before the
    // first wait, so one that already holds costs no delay.
    for (int i = 0; i < 3000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST(HTTPDownloaderURL, SplitsHostPortAndObject) {
    struct SCase {
        const char* url;
        bool tls;
        const char* host;
        uint32_t port;
        const char* object;
    } const cases[] = {
        {"http://host/path/x", false, "host", 80, "path/x"},
        {"host:8080", false, "host", 8080, ""},
        {"https://host/a?b=c", true, "host", 443, "a?b=c"},
        {"https://host:8443/", true, "host", 8443, ""},
        {"HTTP://host/x", false, "HTTP", 0, "/host/x"},  // the scheme is matched with its case
        {"host:abc/x", false, "host", 0, "x"},           // no number: the scheme's own port
        {"host: 81/x", false, "host", 81, "x"},
        {"host:99999/x", false, "host", 99999, "x"},  // no such port: the request fails
        {"host:1:2/x", false, "host", 1, "x"},
        {"", false, "", 80, ""},
        {"http:///x", false, "", 80, "x"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.url);
        const SURLParts parts = SplitURL(c.url);
        EXPECT_EQ(parts.tls, c.tls);
        EXPECT_EQ(parts.host, c.host);
        EXPECT_EQ(parts.port, c.port);
        EXPECT_EQ(parts.object, c.object);
    }
}

// Adds a downloader and a loopback-friendly set of helpers to the shared library fixture. Requests
// run on a worker, so a test starts one, waits with Finished or Eventually, and only then reads
// the response.
class HTTPDownloaderTest : public savelibs::CSaveLibTest {
protected:
    HTTPDownloaderTest() : CSaveLibTest("http") {}
    void SetUp() override {
        CSaveLibTest::SetUp();
        ASSERT_TRUE(CreateHTTPDownloader());
        // The int is global 0 and the float global 1, the numbers the tests use to preset and read
        // back the referenced variables.
        ASSERT_TRUE(vm.Load(".main main\n.global int i\n.global float f\n.function void main\n EndOfFile\n"));
    }
    void TearDown() override {
        ReleaseHTTPDownloader();
        // This setting belongs to the platform layer and would outlive the fixture, so a
        // certificate trusted by one test has to be dropped before the next.
        platform::http::SetTrustedAuthoritiesForTests("");
        CSaveLibTest::TearDown();
    }
    vormelvm::CHLLValue Do(uint32_t f, std::vector<vormelvm::CHLLArg> args = {}) {
        return Call(&Dispatch, f, std::move(args));
    }
    int B(uint32_t f, std::vector<vormelvm::CHLLArg> args = {}) { return BoolOf(Do(f, std::move(args))); }
    int32_t Size() {
        vormelvm::CHLLValue v = Do(kGetResponseSize);
        // A result of another type becomes -1, which matches no size a test expects.
        return v.type == vormelvm::kTypeInt ? v.value : -1;
    }
    // True says only that the request was started. Unreachable hosts and bad ports start as well,
    // and show up later as an empty response.
    bool Get(const std::string& url) { return B(kStartGet, Args(vm.String(url))) == 1; }
    bool Finished() {
        // Also true after a failed request, so callers check the size or the text next.
        return Eventually([&] { return B(kIsDownloading) == 0; });
    }
    std::string Take() {
        // Receives the number of the string page made for the reference, through which the text is
        // read back. Taking the text also empties the response.
        int32_t page = -1;
        EXPECT_EQ(B(kTakeResponseText, Args(RefString("?", page))), 1);
        return StringAt(page);
    }
    // Fills the response with these bytes, through the server.
    void Serve(loopbackhttp::CServer& server, const std::string& bytes) {
        // Reuses one target for all bodies, so the latest reply is the one served.
        server.Reply("bytes", SReply{"200 OK", {bytes}, false});
        ASSERT_TRUE(Get(server.Url("bytes")));
        ASSERT_TRUE(Finished());
        // Proves that the body arrived whole and that nothing left unread from the previous one is
        // still in front of it. A failed assertion here leaves only this helper; the calling test
        // continues.
        ASSERT_EQ(Size(), static_cast<int32_t>(bytes.size()));
    }
};

TEST_F(HTTPDownloaderTest, GetThenPostThenGet) {
    loopbackhttp::CServer server;
    server.Reply("path/x", SReply{"200 OK", {"body of x"}, false});
    server.Reply("form", SReply{"200 OK", {"posted"}, false});
    ASSERT_TRUE(Get(server.Url("path/x")));
    ASSERT_TRUE(Finished());
    EXPECT_EQ(Take(), "body of x");
    EXPECT_EQ(Size(), 0);
    // A recognisable value, so that a failed read which still wrote to the variable would show.
    vm.SetGlobal(0, 5);
    EXPECT_EQ(B(kReadResponseByte, Args(RefInt())), 0);  // nothing left after the text was taken
    EXPECT_EQ(vm.Global(0), 5);

    ASSERT_EQ(B(kStartPost, Args(vm.String(server.Url("form")), vm.String("a=1&b=%E3"))), 1);
    ASSERT_TRUE(Finished());
    EXPECT_EQ(Take(), "posted");
    // A second GET straight after the POST, to show that the form's body and headers do not carry
    // over.
    ASSERT_TRUE(Get(server.Url("path/x")));
    ASSERT_TRUE(Finished());

    const std::vector<loopbackhttp::SRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/path/x");
    EXPECT_TRUE(requests[0].HasHeader("User-Agent: Downloader"));
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].target, "/form");
    EXPECT_TRUE(requests[1].HasHeader("Content-Type: application/x-www-form-urlencoded"));
    EXPECT_EQ(requests[1].body, "a=1&b=%E3");
    // The GETs before and after the POST; the latter is the one that could have inherited
    // something.
    for (size_t i : {0u, 2u}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(requests[i].method, "GET");
        EXPECT_FALSE(requests[i].HasHeaderNamed("Content-Type"));
        EXPECT_FALSE(requests[i].HasHeaderNamed("Content-Length"));
        EXPECT_EQ(requests[i].body, "");
    }
}

TEST_F(HTTPDownloaderTest, WhileRunningOnlyTheSizeIsAnswered) {
    loopbackhttp::CServer server;
    // The last field holds the reply after its first piece until Release is called, so the checks
    // below are sure to meet a running worker.
    server.Reply("slow", SReply{"200 OK", {"first-", "second"}, true});
    ASSERT_TRUE(Get(server.Url("slow")));
    // The length of "first-", the only piece sent so far.
    ASSERT_TRUE(Eventually([&] { return Size() == 6; }));  // grows while the worker runs
    EXPECT_EQ(B(kIsDownloading), 1);
    int32_t page = -1;
    // Refused while the worker may still append, and the script's string keeps its old text.
    EXPECT_EQ(B(kTakeResponseText, Args(RefString("kept", page))), 0);
    EXPECT_EQ(StringAt(page), "kept");
    EXPECT_EQ(B(kReadResponseByte, Args(RefInt())), 0);
    EXPECT_EQ(B(kReadResponseInt, Args(RefInt())), 0);
    EXPECT_EQ(B(kReadResponseFloat, Args(RefFloat())), 0);
    EXPECT_EQ(B(kReadResponseString, Args(RefString("", page))), 0);
    // The conversions do not wait for the worker.
    EXPECT_EQ(B(kEncodeLetterPairs, Args(RefString("a", page))), 1);
    EXPECT_EQ(StringAt(page), "DT");
    EXPECT_EQ(Size(), 6);

    server.Release();
    ASSERT_TRUE(Finished());
    // Both pieces, 6 bytes each. The refused reads above consumed nothing.
    EXPECT_EQ(Size(), 12);
    EXPECT_EQ(Take(), "first-second");
}

TEST_F(HTTPDownloaderTest, ReadersTakeValuesFromTheFront) {
    loopbackhttp::CServer server;
    // A read takes a whole value or nothing. Four bytes 01 00 00 00 give 1, lowest byte first,
    // while three bytes give a failure with all 3 left and the variable unchanged. The float bytes
    // 00 00 C0 3F are 1.5 and leave the "z". Reading "ab" from the 5 bytes of "ab\0cd" also
    // removes the NUL, so 2 remain. The \xFF and the "a" are separate literals because the escape
    // would otherwise take in the letter.
    struct SCase {
        const char* what;
        std::string bytes;
        uint32_t function;
        int result;
        int32_t left;
        std::string value;  // what the reference holds afterwards
    } const cases[] = {
        {"int", std::string("\x01\x00\x00\x00", 4), kReadResponseInt, 1, 0, "1"},
        {"int of 3 bytes", std::string("\x01\x00\x00", 3), kReadResponseInt, 0, 3, "-7"},
        {"byte",
         "\xFF"
         "a",
         kReadResponseByte, 1, 1, "255"},
        {"byte of nothing", "", kReadResponseByte, 0, 0, "-7"},
        {"float",
         std::string("\x00\x00\xC0\x3F"
                     "z",
                     5),
         kReadResponseFloat, 1, 1, "1.500000"},
        {"float of 2 bytes", "ab", kReadResponseFloat, 0, 2, "-7.000000"},
        {"string", std::string("ab\0cd", 5), kReadResponseString, 1, 2, "ab"},
        {"string without NUL", "abc", kReadResponseString, 0, 3, "unchanged"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        Serve(server, c.bytes);
        vm.SetGlobal(0, -7);
        // Globals are set as 32-bit ints, so the float goes in by its bit pattern.
        vm.SetGlobal(1, std::bit_cast<int32_t>(-7.0f));
        int32_t page = -1;
        std::vector<vormelvm::CHLLArg> args;
        // The kind of reference has to match the function: each reader writes to its own type of
        // variable.
        if (c.function == kReadResponseFloat)
            args = Args(RefFloat());
        else if (c.function == kReadResponseString)
            args = Args(RefString("unchanged", page));
        else
            args = Args(RefInt());
        EXPECT_EQ(B(c.function, std::move(args)), c.result);
        EXPECT_EQ(Size(), c.left);
        std::string value;
        if (c.function == kReadResponseFloat)
            value = std::to_string(GlobalFloat());
        else if (c.function == kReadResponseString)
            value = StringAt(page);
        else
            value = std::to_string(vm.Global(0));
        EXPECT_EQ(value, c.value);
    }
    // The text ends at its first NUL; the whole body goes.
    Serve(server, std::string("te\0xt", 5));
    EXPECT_EQ(Take(), "te");
    EXPECT_EQ(Size(), 0);
}

TEST_F(HTTPDownloaderTest, ANewStartCancelsTheRunningRequest) {
    loopbackhttp::CServer server;
    server.Reply("slow", SReply{"200 OK", {"stale-", "never"}, true});
    server.Reply("fresh", SReply{"200 OK", {"fresh"}, false});
    ASSERT_TRUE(Get(server.Url("slow")));
    ASSERT_TRUE(Eventually([&] { return Size() == 6; }));
    // The slow reply is never released, so this start can return only by stopping the first worker
    // and not by waiting for its body to end.
    ASSERT_TRUE(Get(server.Url("fresh")));  // returns once the first worker has stopped
    ASSERT_TRUE(Finished());
    // No "stale-" in front: a start discards what the previous request had received.
    EXPECT_EQ(Take(), "fresh");

    // Cancelling keeps what arrived until the next start.
    ASSERT_TRUE(Get(server.Url("slow")));
    ASSERT_TRUE(Eventually([&] { return Size() == 6; }));
    EXPECT_EQ(Do(kCancelDownload).type, vormelvm::kTypeVoid);
    // Asked once, without polling, because cancelling has to leave no running download behind when
    // it returns.
    EXPECT_EQ(B(kIsDownloading), 0);
    EXPECT_EQ(Take(), "stale-");
}

TEST_F(HTTPDownloaderTest, ErrorPagesAndFailures) {
    loopbackhttp::CServer server;
    server.Reply("gone", SReply{"404 Not Found", {"the error page"}, false});
    ASSERT_TRUE(Get(server.Url("gone")));
    ASSERT_TRUE(Finished());
    EXPECT_EQ(Take(), "the error page");  // the status is not examined

    const char* failing[] = {
        "http://127.0.0.1:1/x",      // nobody listens
        "http://127.0.0.1:70000/x",  // no such port
        "http://user@127.0.0.1/x",   // not a host name
        "http://",                   // no host at all
    };
    // None of these is refused at the start. The failure becomes visible only as a finished
    // download with an empty response.
    for (const char* url : failing) {
        SCOPED_TRACE(url);
        ASSERT_TRUE(Get(url));
        ASSERT_TRUE(Finished());
        EXPECT_EQ(Size(), 0);
    }
    EXPECT_EQ(server.Requests().size(), 1u);
}

// A reply past the bound fails the request with nothing kept, whether its length is stated at
// once or it just goes on; so does a reply whose headers never end. The next request works.
TEST_F(HTTPDownloaderTest, RepliesPastTheBoundFailEmpty) {
    loopbackhttp::CServer server;
    server.Flood("stated", {"50000000000", false});
    server.Flood("endless", {"none", false});
    server.Flood("headers", {"", true});
    server.Reply("fine", SReply{"200 OK", {"fine"}, false});
    for (const char* target : {"stated", "endless", "headers"}) {
        SCOPED_TRACE(target);
        ASSERT_TRUE(Get(server.Url(target)));
        ASSERT_TRUE(Finished());
        // A failed request drops what it had received, unlike a cancelled one, which keeps it.
        EXPECT_EQ(Size(), 0);
    }
    ASSERT_TRUE(Get(server.Url("fine")));
    ASSERT_TRUE(Finished());
    EXPECT_EQ(Take(), "fine");
}

// A server that stalls once connected, or never finishes the connection (here: its TLS
// handshake), fails the request with the reason, once the bounds in time (shortened here) pass.
// Without them such a request went on for good.
TEST(HTTPTimeLimits, AStalledTransferFailsWithItsReason) {
    // Holds for the whole process until reset at the end. The first expected reason quotes the one
    // second, so changing the limits means changing that text too.
    platform::http::SetTimeLimitsForTests(std::chrono::seconds(1), std::chrono::seconds(1));
    struct Case {
        bool tls;
        const char* reason;
    } const cases[] = {{false, "Less than 64 bytes/sec transferred the last 1 seconds"},
                       {true, "SSL connection timeout"}};
    // The plain case connects and then stalls in the transfer; the TLS case never gets through its
    // handshake. Each has to end with its own reason.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        loopbackhttp::CServer server;
        if (c.tls)
            server.Silence();
        else
            server.Reply("x", SReply{"200 OK", {"", "never sent"}, true});
        // An empty first piece with the rest held back: the connection stands, but no body bytes
        // arrive.
        platform::http::Request request;
        request.tls = c.tls;
        request.host = "127.0.0.1";
        request.port = server.Port();
        request.object = "x";
        const auto start = std::chrono::steady_clock::now();
        std::string error;
        // A guard, so that a request without bounds fails here instead of hanging the test.
        const platform::http::Result result = platform::http::Perform(
            request, [](const void*, size_t) {},
            [&] { return std::chrono::steady_clock::now() - start > std::chrono::seconds(30); }, &error);
        EXPECT_EQ(result, platform::http::Result::Failed);
        // Searched for as part of the message, so wording around the reason may differ. It also
        // separates a time limit from any other failure.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // Empty durations bring back the normal limits. The checks above are all non-fatal, so a
    // failing case still reaches this line.
    platform::http::SetTimeLimitsForTests({}, {});
}

TEST_F(HTTPDownloaderTest, HttpsIsCheckedAgainstTheTrustedAuthorities) {
    const std::string dir = TAMSEL_TEST_TLS_DIR;
    // Given a certificate and key, the server speaks TLS and its Url begins with https, which the
    // assertion below confirms before anything relies on it.
    loopbackhttp::CServer server(dir + "/cert.pem", dir + "/key.pem");
    server.Reply("secret", SReply{"200 OK", {"over tls"}, false});
    ASSERT_EQ(server.Url("secret").rfind("https://", 0), 0u);

    // The system's authorities do not know the test's certificate: no connection.
    ASSERT_TRUE(Get(server.Url("secret")));
    ASSERT_TRUE(Finished());
    EXPECT_EQ(Size(), 0);
    // The certificate is rejected during the handshake, so not even the request line reaches the
    // server.
    EXPECT_TRUE(server.Requests().empty());

    // Names the server's own certificate as the trusted authority, which is enough for the same
    // request to succeed.
    platform::http::SetTrustedAuthoritiesForTests(dir + "/cert.pem");
    ASSERT_TRUE(Get(server.Url("secret")));
    ASSERT_TRUE(Finished());
    EXPECT_EQ(Take(), "over tls");
    ASSERT_EQ(server.Requests().size(), 1u);

    // Plain http to the TLS port gets no answer.
    ASSERT_TRUE(Get("http://127.0.0.1:" + std::to_string(server.Port()) + "/secret"));
    ASSERT_TRUE(Finished());
    EXPECT_EQ(Size(), 0);
}

TEST_F(HTTPDownloaderTest, ConversionsOfTheReferencedText) {
    // A byte becomes two letters, its base 26 digits with the higher one first and A as 0: "a" is
    // 97 = 3 * 26 + 19, giving "DT", and 0xFF is 255 = 9 * 26 + 21, giving "JV". Decoding
    // therefore needs an even number of letters.
    struct SCase {
        uint32_t function;
        std::string in;
        int result;
        std::string out;
    } const cases[] = {
        {kEncodeLetterPairs, "abc", 1, "DTDUDV"},
        {kDecodeLetterPairs, "DTDUDV", 1, "abc"},
        {kDecodeLetterPairs, "DTD", 0, "DTD"},
        {kEncodeLetterPairs, "", 1, ""},
        {kDecodeLetterPairs, "", 1, ""},
        {kEncodeLetterPairs, "\xFF\x80", 1, "JVEY"},
        {kDecodeLetterPairs, "JVEY", 1, "\xFF\x80"},
        {kConvertSjisToUtf8, "\x82\xA0", 1, "\xE3\x81\x82"},  // あ
        {kConvertUtf8ToSjis, "\xE3\x81\x82", 1, "\x82\xA0"},
        {kConvertUtf8ToSjis, "\xF0\x9F\x98\x80", 0, "**"},  // no cp932 character: replaced
    };
    // A result of 0 does not by itself mean untouched text: the odd-length "DTD" stays as it was,
    // while the failed conversion to cp932 still writes its replacement characters.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.in);
        int32_t page = -1;
        EXPECT_EQ(B(c.function, Args(RefString(c.in, page))), c.result);
        EXPECT_EQ(StringAt(page), c.out);
    }
    // Runs through all byte values, 0 included, which is why the strings are built from a length
    // and a character and not from a C string.
    for (int b = 0; b < 256; ++b) {
        std::string bytes;
        ASSERT_TRUE(DecodeLetterPairs(EncodeLetterPairs(std::string(1, static_cast<char>(b))), bytes));
        ASSERT_EQ(bytes, std::string(1, static_cast<char>(b)));
    }
}

TEST_F(HTTPDownloaderTest, WithoutTheComponentAndPastTheTable) {
    // No function has this number, so the result is unset and not a false answer.
    EXPECT_EQ(Do(14).type, vormelvm::kTypeUnset);
    // TearDown calls this once more, so releasing has to work with no downloader there.
    ReleaseHTTPDownloader();
    EXPECT_EQ(B(kStartGet, Args(vm.String("http://127.0.0.1:1/"))), 0);
    EXPECT_EQ(B(kIsDownloading), 0);
    // Still an int result: the helper would have turned anything else into -1.
    EXPECT_EQ(Size(), 0);
    int32_t page = -1;
    EXPECT_EQ(B(kTakeResponseText, Args(RefString("", page))), 0);
    EXPECT_EQ(B(kEncodeLetterPairs, Args(RefString("a", page))), 1);  // needs no downloader
}

}  // namespace
