// The message window model: defaults and the changed flag, the read decision against the
// message-skip service, the save-image record (both text-position widths, cut at every field) and
// the activity lines read back, with the defaults of missing keys.
#include "partsengine/widgets/messagewindowmodel.h"

#include <array>
#include <iterator>

#include <gtest/gtest.h>

#include "adv/msgskip/msgskip.h"
#include "exfile/exloader.h"
#include "foundation/common/codepage.h"

namespace {

using namespace partsengine;
using M = CGUIMessageWindowModel;

// Builds a model whose values differ from the construction defaults, so a field that a save or
// load drops shows up in ExpectSame. The colour 300, -5, 7 goes outside 0..255 on purpose, and the
// message holds a line break and quotes so that the activity text has something to escape.
M Full() {
    M m;
    m.SetActive(true);
    m.SetInactiveMulColour(300, -5, 7);
    m.SetCGName(common::Cp932("窓"));
    m.SetFlatName("flat");
    m.SetKeyWaitMarkLoopCG("mark", 3, 4, 150);
    m.SetKeyWaitMarkFlat("markflat");
    m.SetKeyWaitMarkPos(900, 200, -2);
    m.SetKeyWaitMarkShown(true);
    m.SetMessage(common::Cp932("一行目\n\"二\""), 7, "", 0, 0);
    m.SetTextArea(20, 30, 800, 150);
    m.SetTextPosition(5);
    textsurface::CTextSurfaceProperty p;
    p.ConstructFromValues(256, 24, 1, 2, 3, 1.5f, 2.0f, 4, 5, 6);
    m.SetTextSurfaceProperty(p);
    m.SetCharSpeed(40);
    m.SetSpacing(-2, 6);
    return m;
}

// Compares what a record or the activity lines carry. The mark's shown flag, the flat check frame
// and the changed flag are left out because loading does not bring them back; the tests check
// those separately. A new saved field has to be added both here and in Full().
void ExpectSame(const M& a, const M& b) {
    EXPECT_EQ(a.IsActive(), b.IsActive());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a.GetInactiveMulColour()[i], b.GetInactiveMulColour()[i]);
    EXPECT_EQ(a.GetCGName(), b.GetCGName());
    EXPECT_EQ(a.GetFlatName(), b.GetFlatName());
    const auto &ma = a.GetKeyWaitMark(), &mb = b.GetKeyWaitMark();
    EXPECT_EQ(ma.cgName, mb.cgName);
    EXPECT_EQ(ma.flatName, mb.flatName);
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ((std::array{ma.loopStart, ma.loopCount, ma.loopTime, ma.x, ma.y, ma.z}),
              (std::array{mb.loopStart, mb.loopCount, mb.loopTime, mb.x, mb.y, mb.z}));
    EXPECT_EQ(a.GetText(), b.GetText());
    EXPECT_EQ((std::array{a.GetTextAreaX(), a.GetTextAreaY(), a.GetTextAreaWidth(), a.GetTextAreaHeight()}),
              (std::array{b.GetTextAreaX(), b.GetTextAreaY(), b.GetTextAreaWidth(), b.GetTextAreaHeight()}));
    EXPECT_EQ(a.GetTextPosition(), b.GetTextPosition());
    EXPECT_TRUE(a.GetTextSurfaceProperty() == b.GetTextSurfaceProperty());
    EXPECT_EQ(a.GetCharSpeed(), b.GetCharSpeed());
    EXPECT_EQ(a.GetCharacterSpacing(), b.GetCharacterSpacing());
    EXPECT_EQ(a.GetLineSpacing(), b.GetLineSpacing());
    EXPECT_EQ(a.IsRead(), b.IsRead());
    EXPECT_EQ(a.GetMessageNumber(), b.GetMessageNumber());
}

TEST(MessageWindowModelTest, DefaultsAndChangedFlag) {
    M m;
    EXPECT_FALSE(m.IsActive());
    EXPECT_EQ(m.GetInactiveMulColour()[0], 255);
    EXPECT_EQ(m.GetTextAreaX(), 10);
    EXPECT_EQ(m.GetTextAreaY(), 15);
    EXPECT_EQ(m.GetTextPosition(), 1);
    EXPECT_EQ(m.GetTextSurfaceProperty().size, 26);
    EXPECT_EQ(m.GetTextSurfaceProperty().colour.r, 255);
    EXPECT_EQ(m.GetCharSpeed(), 23);
    EXPECT_EQ(m.GetLineSpacing(), 3);
    EXPECT_EQ(m.GetMessageNumber(), -1);
    EXPECT_FALSE(m.GetKeyWaitMark().shown);
    EXPECT_TRUE(m.IsChanged());

    // A new model starts out as changed, so the flag has to be cleared before the setters can show
    // whether they raise it.
    m.SetChanged(false);
    // These four calls pass the values the model already has. A setter compares before it marks,
    // so an equal value must not cause a rebuild. The zeros for width and height also pin those
    // two defaults.
    m.SetInactiveMulColour(255, 255, 255);
    m.SetTextArea(10, 15, 0, 0);
    m.SetSpacing(0, 3);
    m.SetTextSurfaceProperty(m.GetTextSurfaceProperty());
    m.SetFlatCheckFrame(12);  // never marks
    EXPECT_FALSE(m.IsChanged());
    EXPECT_EQ(m.GetFlatCheckFrame(), 12);
    // The shown flag goes from false to true, which is a real change and marks the model, although
    // a save does not keep this flag.
    m.SetKeyWaitMarkShown(true);
    EXPECT_TRUE(m.IsChanged());
}

class MessageWindowReadTest : public testing::Test {
protected:
    // The service is created but not initialised here, because one test needs it in exactly that
    // state. Tests that want read flags call Init themselves.
    void SetUp() override {
        msgskip::CreateMsgSkip();
        skip = msgskip::GetMsgSkip();
    }
    void TearDown() override { msgskip::DeleteMsgSkip(); }
    msgskip::CMsgSkip* skip = nullptr;
};

TEST_F(MessageWindowReadTest, ReadDecision) {
    struct SCase {
        const char* what;
        int32_t number;
        // A block name takes the decision away from the message number. With "b" under id 9 read
        // up to index 4, number 6 at index 2 is read although bit 6 is clear, and number 5 at
        // index 5 is unread although bit 5 is set. A different id or an unknown block counts as
        // unread.
        const char* block;
        int32_t id, index;
        // The flag before the call matters for the numbers 0 and -1 without a block: they leave
        // the flag alone, so each starts from a known value to tell "kept" from "worked out anew".
        bool before, read;
    };
    // Message 5 is read; the block "b" was read up to index 4 under id 9.
    const SCase cases[] = {
        {"read bit", 5, "", 0, 0, false, true},
        {"clear bit", 6, "", 0, 0, true, false},
        {"number 0 keeps a read flag", 0, "", 0, 0, true, true},
        {"number -1 keeps a clear flag", -1, "", 0, 0, false, false},
        {"block at its highest index", 0, "b", 9, 4, false, true},
        {"block below its highest index", 6, "b", 9, 2, false, true},
        {"block past its highest index", 5, "b", 9, 5, true, false},
        {"block of another id", 5, "b", 8, 0, true, false},
        {"block without a record", 5, "c", 9, 0, true, false},
    };
    ASSERT_TRUE(skip->Init(10, ""));
    skip->SetRead(5);
    skip->RecordMark("b", 9, 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        M m;
        if (c.before) {
            // Message 1 is used to bring the model to the read state because no row of the table
            // uses that number; its bit stays set for the later rows without changing their
            // results.
            skip->SetRead(1);
            m.SetMessage("x", 1, "", 0, 0);
        }
        ASSERT_EQ(m.IsRead(), c.before);
        // Cleared so that the mark seen below comes from the second SetMessage, also in the rows
        // where the read flag itself stays the same.
        m.SetChanged(false);
        m.SetMessage("y", c.number, c.block, c.id, c.index);
        EXPECT_EQ(m.IsRead(), c.read);
        EXPECT_TRUE(m.IsChanged());
        EXPECT_EQ(m.GetMessageNumber(), c.number);
    }
}

// The service exists but Init has not run. Asking it about a block must then simply answer unread.
TEST_F(MessageWindowReadTest, BlockBeforeSetUpIsUnread) {
    M m;
    m.SetMessage("x", 0, "b", 0, 0);
    EXPECT_FALSE(m.IsRead());
}

TEST(MessageWindowModelTest, SaveImageRoundTripsAndCutRecordsFail) {
    const M full = Full();
    fileimage::CFileImageMaker out;
    ASSERT_TRUE(full.SaveImage(out));
    const auto bytes = out.GetData();
    {
        M loaded;
        // Both values are set before loading: 4 must survive because the record does not hold it,
        // and the cleared flag must be raised by the load.
        loaded.SetFlatCheckFrame(4);
        loaded.SetChanged(false);
        fileimage::CFileImageAnalyser in(bytes);
        ASSERT_TRUE(loaded.LoadImage(45, in));
        // Nothing left over means that the reader takes exactly the bytes the writer made.
        EXPECT_EQ(in.GetRemaining(), 0u);
        EXPECT_TRUE(loaded.IsChanged());
        ExpectSame(loaded, full);
        EXPECT_FALSE(loaded.GetKeyWaitMark().shown);  // not saved
        EXPECT_EQ(loaded.GetFlatCheckFrame(), 4);     // not saved either
        // The multiply colour comes back unclamped, unlike the text colours in the test below.
        EXPECT_EQ(loaded.GetInactiveMulColour()[0], 300);
    }
    // Each shorter prefix, from no bytes to one byte less than the whole, must be refused, so a
    // missing last byte is noticed as well.
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        M loaded;
        fileimage::CFileImageAnalyser in(cut);
        EXPECT_FALSE(loaded.LoadImage(45, in)) << n;
        // One byte for the active flag and four for the first colour value make five. From there
        // on 300 is already in the model, so a failed load keeps what it had read and does not
        // roll back.
        if (n >= 5) {
            EXPECT_EQ(loaded.GetInactiveMulColour()[0], 300) << n;
        }
    }

    // Before version 39 the position is four bytes whose low byte counts; after it come the
    // property (40 bytes), three int32, a byte and an int32.
    const size_t tail = 40 + 12 + 1 + 4;
    // Drops the 57 bytes of the tail and the one-byte position before it, so that the wide
    // position can be put in that place and the tail appended again.
    std::vector<uint8_t> old(bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(tail + 1));
    // Little-endian 0x0108 is 264, and its low byte is 8. A reader that took the whole value would
    // not arrive at 8.
    const uint8_t wide[] = {0x08, 0x01, 0, 0};
    old.insert(old.end(), std::begin(wide), std::end(wide));
    old.insert(old.end(), bytes.end() - static_cast<std::ptrdiff_t>(tail), bytes.end());
    M loaded;
    fileimage::CFileImageAnalyser in(old);
    ASSERT_TRUE(loaded.LoadImage(38, in));
    EXPECT_EQ(in.GetRemaining(), 0u);
    EXPECT_EQ(loaded.GetTextPosition(), 8);
    // The message number is the last field, so 7 shows that everything after the wider position
    // was read from the right offset.
    EXPECT_EQ(loaded.GetMessageNumber(), 7);
}

TEST(MessageWindowModelTest, LoadedColoursAreClamped) {
    const M full = Full();
    fileimage::CFileImageMaker out;
    full.SaveImage(out);
    auto bytes = out.GetData();
    // The text colour's blue is the first of the three int32 after type and size.
    const size_t blue = bytes.size() - (40 + 12 + 1 + 4) + 8;
    // Little-endian 0x1000, that is 4096, which the load must bring down to 255. Alpha has no
    // place among the ten four-byte values of the property and is filled in as 255.
    const uint8_t big[] = {0x00, 0x10, 0, 0};
    std::copy(std::begin(big), std::end(big), bytes.begin() + static_cast<std::ptrdiff_t>(blue));
    M loaded;
    fileimage::CFileImageAnalyser in(bytes);
    ASSERT_TRUE(loaded.LoadImage(45, in));
    EXPECT_EQ(loaded.GetTextSurfaceProperty().colour.b, 255);
    EXPECT_EQ(loaded.GetTextSurfaceProperty().colour.a, 255);
}

TEST(MessageWindowModelTest, ActivityLinesReadBack) {
    const M full = Full();
    // WriteText appends, so this heading stays in front of its lines and becomes the node that
    // GetTree("w") finds when the text is parsed again.
    std::string text = "w\r\n";
    ASSERT_TRUE(full.WriteText("*\t", text));
    // The comparison is exact, so key order, CRLF line ends and six decimals for floats are all
    // part of the format. The lines of the key-wait mark sit one level deeper and carry the prefix
    // twice, and the message's line break and quotes are written as escapes.
    const std::string expected = common::Cp932(
        "w\r\n*\tアクティブ = 1\r\n*\t非アクティブ時の乗算カラー = [300, -5, 7]\r\n*\tＣＧ名 = \"窓\"\r\n"
        "*\tフラット名 = \"flat\"\r\n*\tキー待ちマーク\r\n*\t*\tＣＧ名 = \"mark\"\r\n"
        "*\t*\tフラット名 = \"markflat\"\r\n*\t*\tループＣＧ開始番号 = 3\r\n*\t*\tループＣＧ枚数 = 4\r\n"
        "*\t*\tループＣＧ切り替え時間 = 150\r\n*\t*\t座標 = [900, 200, -2]\r\n"
        "*\tテキスト = \"一行目\\n\\\"二\\\"\"\r\n*\tテキストエリア = [20, 30, 800, 150]\r\n"
        "*\tテキスト位置 = 5\r\n*\tフォントタイプ = 256\r\n*\tフォントサイズ = 24\r\n*\tフォント色 = [1, 2, 3]\r\n"
        "*\tフォント太さ = 1.500000\r\n*\tフォント縁取り = 2.000000\r\n*\tフォント縁取り色 = [4, 5, 6]\r\n"
        "*\t字速度 = 40\r\n*\t文字間隔 = -2\r\n*\t行間隔 = 6\r\n*\t既読判定 = 0\r\n*\tメッセージ番号 = 7\r\n");
    EXPECT_EQ(text, expected);

    auto ex = exfile::CreateEXReaderFromText(text.data(), static_cast<int32_t>(text.size()));
    IEXTreeReader* root = GetEXTreeFace(ex.Get());
    ASSERT_NE(root, nullptr);
    M read;
    ASSERT_TRUE(read.ReadEX(common::CEXTreeReader(root->GetTree("w"))));
    ExpectSame(read, full);
    EXPECT_FALSE(read.GetKeyWaitMark().shown);

    // Nothing given: each key's own default, not the new window's.
    M empty;
    // Set first so that the check further down shows ReadEX clearing it, not merely leaving the
    // initial false.
    empty.SetKeyWaitMarkShown(true);
    // A null tree is accepted and acts like a node without keys. Most values then become 0, while
    // the message number becomes -1 and alpha 255.
    ASSERT_TRUE(empty.ReadEX(common::CEXTreeReader(nullptr)));
    EXPECT_EQ(empty.GetTextSurfaceProperty().size, 0);
    EXPECT_EQ(empty.GetTextSurfaceProperty().colour.r, 0);
    EXPECT_EQ(empty.GetTextSurfaceProperty().colour.a, 255);
    EXPECT_EQ(empty.GetInactiveMulColour()[0], 0);
    EXPECT_EQ(empty.GetTextAreaX(), 0);
    EXPECT_EQ(empty.GetTextPosition(), 0);
    EXPECT_EQ(empty.GetCharSpeed(), 0);
    EXPECT_EQ(empty.GetLineSpacing(), 0);
    EXPECT_EQ(empty.GetMessageNumber(), -1);
    EXPECT_FALSE(empty.GetKeyWaitMark().shown);
    EXPECT_TRUE(empty.IsChanged());
    // A fresh model still reports the construction defaults.
    EXPECT_EQ(M().GetTextSurfaceProperty().size, 26);
}

}  // namespace
