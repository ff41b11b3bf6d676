// The one-line text box: the cp932 walking helpers, the record and activity lines, the editing
// keys (a table of key sequences), the clipboard, the maximum, read-only, Changed and Fixed, and
// what the box asks of the input method.
#include <sstream>

#include <gtest/gtest.h>

#include "exfile/exloader.h"
#include "foundation/common/codepage.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/windowservices.h"
#include "foundation/win32only/clipboard.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/sprites/drawstate.h"
#include "partsengine/widgets/sjistext.h"
#include "partsengine/widgets/textboxview.h"
#include "tests/partsengine/guifixture.h"

namespace {

using namespace partsengine;

// "あ", "亜" and "ア" in cp932.
const std::string kA = "\x82\xa0", kAa = "\x88\x9f", kKa = "\x83\x41";

// The third character is the bytes 0x83 0x41, whose trail byte is also ASCII "A". It makes the
// helpers walk from lead byte to trail byte, because a search by single bytes would find a letter
// in the middle of a character.
TEST(SJISText, WalkingCountingAndCutting) {
    const std::string three = kA + kAa + kKa;
    EXPECT_EQ(CountSJISCharacters(three), 3);
    // A lead byte at the end without its trail counts as one character: "a", "あ", "b" and the lone
    // 0x81 give 4.
    EXPECT_EQ(CountSJISCharacters("a" + kA + "b\x81"), 4);

    std::string t = "x" + kA;
    EXPECT_EQ(PopFirstSJISCharacter(t), "x");
    EXPECT_EQ(PopFirstSJISCharacter(t), kA);
    EXPECT_EQ(t, "");
    t = "\x81";
    // Popping from the front drops a lone lead byte and returns nothing, so a loop that pops until
    // the text is empty still ends.
    EXPECT_EQ(PopFirstSJISCharacter(t), "");
    EXPECT_EQ(t, "");

    t = "a" + kA;
    EXPECT_EQ(PopLastSJISCharacter(t), kA);
    EXPECT_EQ(t, "a");
    t = "a\x81";
    // From the back the rule differs: a lone lead byte gives an empty result and the text stays as
    // it was, so an empty return does not mean an empty text.
    EXPECT_EQ(PopLastSJISCharacter(t), "");
    EXPECT_EQ(t, "a\x81");

    struct Cut {
        std::string text;
        int32_t count;
        std::string expected;
    };
    // Counts are characters, not bytes: "ab" and "あ" are 3 characters in 4 bytes and pass a limit
    // of 3 whole. Zero and negative counts empty the text, and a count past the end leaves it
    // alone. A lone lead byte fills one place, so "abcd" with 0x81 behind it is kept at 5.
    const Cut cuts[] = {
        {"abc", 0, ""},
        {"abc", -5, ""},
        {"abc", 3, "abc"},
        {"abcd", 3, "abc"},
        {three, 2, kA + kAa},
        {three, 4, three},
        {kA + "b", 2, kA + "b"},
        {"ab" + kA, 3, "ab" + kA},
        {"abcd\x81", 5, "abcd\x81"},
        {"abcdef\x81", 7, "abcdef\x81"},
        {"abc\x81", 2, "ab"},
    };
    for (const Cut& c : cuts) {
        std::string s = c.text;
        TruncateSJISText(s, c.count);
        EXPECT_EQ(s, c.expected) << c.text << " " << c.count;
    }

    // Tab and line feed become a space each, while carriage return, 0x7f and 0x01 vanish without
    // one, which is why "c" and "d" join up. With the second argument true the line feed stays, so
    // a CR LF pair shrinks to the line feed alone.
    EXPECT_EQ(RemoveControlCharacters(std::string("a\tb\nc\rd\x7f\x01") + kA), "a b cd" + kA);
    EXPECT_EQ(RemoveControlCharacters("a\r\nb\tc", true), "a\nb c");
    // A line feed that already has its carriage return is not given a second one.
    EXPECT_EQ(ToCRLF("a\nb\r\nc\n"), "a\r\nb\r\nc\r\n");
}

// A model whose values differ from the defaults wherever these tests show the default, so a field
// that is not saved or read stands out. The colour {300, -1, 0} lies outside the byte range on
// purpose: it must come back unclamped. The maximum of 10 is set before the text, whose 5
// characters fit, and read-only does not stop SetText.
CGUITextBoxModel Sample() {
    CGUITextBoxModel m;
    m.SetSize(120, 31);
    textsurface::CTextSurfaceProperty p;
    p.ConstructFromValues(256, 18, 10, 20, 30, 1.5f, 2.0f, 40, 50, 60);
    m.SetTextProperty(p);
    m.SetReadOnly(true);
    m.SetMaxCharacters(10);
    m.SetText("name" + kA);
    m.SetBackgroundColour({300, -1, 0});
    m.SetReadOnlyBackgroundColour({1, 2, 3});
    m.SetFrameColour({4, 5, 6});
    m.SetSelectionColour({7, 8, 9});
    m.SetCGName("frame");
    m.SetCharacterSpacing(-2);
    m.SetInputState(false);
    return m;
}

// Shared by the record test and the activity line test, so both formats are held to the same
// values. A field added to Sample is only covered once it is compared here too.
void ExpectSample(const CGUITextBoxModel& m) {
    EXPECT_EQ(m.GetWidth(), 120);
    EXPECT_EQ(m.GetHeight(), 31);
    EXPECT_EQ(m.GetTextProperty().fontType, 256);
    EXPECT_EQ(m.GetTextProperty().size, 18);
    EXPECT_EQ(m.GetTextProperty().colour.r, 10);
    EXPECT_EQ(m.GetTextProperty().colour.b, 30);
    EXPECT_EQ(m.GetTextProperty().edgeColour.g, 50);
    EXPECT_FLOAT_EQ(m.GetTextProperty().weight, 1.5f);
    EXPECT_TRUE(m.IsReadOnly());
    EXPECT_EQ(m.GetText(), "name" + kA);
    EXPECT_EQ(m.GetMaxCharacters(), 10);
    EXPECT_EQ(m.GetBackgroundColour(), (SEntryColour{300, -1, 0}));
    EXPECT_EQ(m.GetReadOnlyBackgroundColour(), (SEntryColour{1, 2, 3}));
    EXPECT_EQ(m.GetFrameColour(), (SEntryColour{4, 5, 6}));
    EXPECT_EQ(m.GetSelectionColour(), (SEntryColour{7, 8, 9}));
    EXPECT_EQ(m.GetCGName(), "frame");
    EXPECT_EQ(m.GetCharacterSpacing(), -2);
    EXPECT_FALSE(m.GetInputState());
}

TEST(TextBoxModel, RecordRoundTripAndCutAtEveryField) {
    fileimage::CFileImageMaker out;
    ASSERT_TRUE(Sample().SaveImage(out));
    const auto& bytes = out.GetData();
    // The font colour goes blue first, the box colours red first.
    EXPECT_EQ(bytes[16], 30);
    {
        fileimage::CFileImageAnalyser in(bytes);
        CGUITextBoxModel m;
        ASSERT_TRUE(m.LoadImage(in));
        ExpectSample(m);
        // Loading counts as a change to the model, even on a newly built one.
        EXPECT_TRUE(m.IsChanged());
        EXPECT_EQ(in.GetRemaining(), 0u);
    }
    // Tries each length from 0 to one byte short of the whole record. All must fail, so no field
    // at the end is optional and a short record is never taken as complete.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        fileimage::CFileImageAnalyser in(bytes.data(), cut);
        CGUITextBoxModel m;
        EXPECT_FALSE(m.LoadImage(in)) << cut;
    }
}

TEST(TextBoxModel, ActivityLinesReadBackAndDefaults) {
    std::string text = "t\r\n";
    // WriteText adds its lines behind the "t" heading already in the string, each led by the given
    // prefix. That makes them the entries of a tree named "t", which is fetched by that name
    // below.
    ASSERT_TRUE(Sample().WriteText("*\t", text));
    EXPECT_NE(text.find(common::Cp932("*\t背景色 = [300, -1, 0]\r\n")), std::string::npos);
    auto ex = exfile::CreateEXReaderFromText(text.data(), static_cast<int32_t>(text.size()));
    IEXTreeReader* root = GetEXTreeFace(ex.Get());
    ASSERT_NE(root, nullptr);
    CGUITextBoxModel read;
    ASSERT_TRUE(read.ReadEX(common::CEXTreeReader(root->GetTree("t"))));
    ExpectSample(read);

    // An empty tree gives the construction defaults, the font size from the height.
    const std::string empty = "e\r\n*\tx = 0\r\n";
    auto ex2 = exfile::CreateEXReaderFromText(empty.data(), static_cast<int32_t>(empty.size()));
    CGUITextBoxModel fresh;
    // Set to false first, so that the true expected at the end can only come from ReadEX writing
    // the default, not from a value left alone.
    fresh.SetInputState(false);
    ASSERT_TRUE(fresh.ReadEX(common::CEXTreeReader(GetEXTreeFace(ex2.Get())->GetTree("e"))));
    EXPECT_EQ(fresh.GetWidth(), 200);
    EXPECT_EQ(fresh.GetTextProperty().size, 24);
    EXPECT_EQ(fresh.GetMaxCharacters(), 2000);
    EXPECT_EQ(fresh.GetBackgroundColour(), (SEntryColour{255, 255, 255}));
    EXPECT_EQ(fresh.GetReadOnlyBackgroundColour(), (SEntryColour{150, 150, 150}));
    EXPECT_TRUE(fresh.GetInputState());
}

TEST(TextBoxModel, MaximumCutsEveryText) {
    CGUITextBoxModel m;
    m.SetText("abc" + kA);
    // Lowering the maximum cuts the text already stored: 4 characters become 3 and "あ" goes.
    m.SetMaxCharacters(3);
    EXPECT_EQ(m.GetText(), "abc");
    m.SetText(kA + kAa + kKa + "d");
    EXPECT_EQ(m.GetText(), kA + kAa + kKa);
    m.SetChanged(false);
    // The cut text equals the stored one, yet the longer text counts as a change.
    m.SetText(kA + kAa + kKa + "d");
    EXPECT_TRUE(m.IsChanged());
    m.SetMaxCharacters(0);
    EXPECT_EQ(m.GetText(), "");
    m.SetText("x");
    EXPECT_EQ(m.GetText(), "");
    // A negative maximum acts like 0 and lets no text in; it does not mean unlimited.
    m.SetMaxCharacters(-1);
    m.SetText("x");
    EXPECT_EQ(m.GetText(), "");
}

// An input service that records what is asked of it and hands out the text a test types.
class CFakeInputString final : public IInputString {
public:
    void AppendText(const char* text) override { collected += text; }
    void SetViewTransform(int32_t, int32_t, float, float) override {}
    void SetFont(int32_t size, const char* face, int32_t weight) override {
        fontSize = size;
        fontFace = face;
        fontWeight = weight;
    }
    void SetCompositionPos(int32_t, int32_t) override {}
    // Each call adds its word and a space, so a test can compare the calls and their order as one
    // string.
    void Begin() override { log += "begin "; }
    void End() override { log += "end "; }
    void OpenIME() override { log += "open "; }
    void CloseIME() override { log += "close "; }
    bool IsIMEOpen() override { return false; }
    // The pointer is into collected and holds only until the next AppendText or Clear.
    const char* GetText() override { return collected.c_str(); }
    void Clear() override { collected.clear(); }
    bool IsComposing() override { return composing; }
    bool HasCandidates() override { return false; }

    std::string collected, log, fontFace;
    int32_t fontSize = 0, fontWeight = -1;
    bool composing = false;
};

class CSystemWithInput : public guitest::CSystemWithErrorBox {
public:
    // Answers for the input service only while input is set; other requests, and all of them while
    // it is null, go to the base class.
    void* QueryInterface(const common::GUID* iid) override {
        if (input && common::IsSameGUID(*iid, iid::IInputString)) return static_cast<IInputString*>(input);
        return CSystemWithErrorBox::QueryInterface(iid);
    }
    IInputString* input = nullptr;
};

class TextBoxViewTest : public guitest::GUIFixture {
protected:
    void SetUp() override {
        // The base set-up comes first, because the lines below copy what it left in m_system. The
        // copy then takes over as the main system, so that the box finds the fake input service
        // through it.
        GUIFixture::SetUp();
        m_inputSystem.window = m_system.window;
        m_inputSystem.timer = m_system.timer;
        m_inputSystem.graph = m_system.graph;
        m_inputSystem.box = m_system.box;
        m_inputSystem.input = &m_input;
        mainsystem::SetMainSystem(&m_inputSystem);
        RegisterTextBoxViewKind();
    }
    void TearDown() override {
        RegisterViewKind(kViewKindTextBox, nullptr);
        GUIFixture::TearDown();
    }
    // The cast relies on the text box kind having been registered in SetUp. Each call adds
    // m_events as an observer, so the tests call this once per part number and keep the pointer.
    CGUITextBoxView* Box(int32_t number) {
        auto* box = static_cast<CGUITextBoxView*>(Part(number)->GetWidgetView(kViewKindTextBox));
        box->GetSubject().AddObserver(&m_events);
        return box;
    }
    static void Frame(CGUITextBoxView* box) {
        CDrawState state;
        box->Update(16, &state, 0, 0);
    }
    static void Key(CGUITextBoxView* box, int32_t type, int32_t key) {
        switch (type) {
        case kEventKeyTrigger: {
            const SKeyTriggerEventArgs a(key);
            box->NotifyEvent(box->GetBackgroundPart(), &a);
            break;
        }
        case kEventKeyDown: {
            const SKeyDownEventArgs a(key);
            box->NotifyEvent(box->GetBackgroundPart(), &a);
            break;
        }
        case kEventKeyPress: {
            const SKeyPressEventArgs a(key);
            box->NotifyEvent(box->GetBackgroundPart(), &a);
            break;
        }
        // Any type not named above is sent as a key-up, kEventKeyUp included.
        default: {
            const SKeyUpEventArgs a(key);
            box->NotifyEvent(box->GetBackgroundPart(), &a);
            break;
        }
        }
    }
    // A key pressed and released as the input dispatch reports it.
    static void Tap(CGUITextBoxView* box, int32_t key) {
        for (int32_t type : {kEventKeyTrigger, kEventKeyDown, kEventKeyPress, kEventKeyUp}) Key(box, type, key);
    }
    // Words: "<" ">" "bs" "del" "home" "end" tap a key; "+shift" "-shift" "+ctrl" "-ctrl" hold and
    // release one; "^a" "^c" "^x" "^v" tap a letter under Ctrl; "t:<text>" types text (cp932 "あ"
    // as "@A", "亜" as "@B").
    void Run(CGUITextBoxView* box, const std::string& script) {
        std::istringstream words(script);
        for (std::string w; words >> w;) {
            if (w == "<")
                Tap(box, 37);
            else if (w == ">")
                Tap(box, 39);
            else if (w == "bs")
                Tap(box, 8);
            else if (w == "del")
                Tap(box, 46);
            else if (w == "home")
                Tap(box, 36);
            else if (w == "end")
                Tap(box, 35);
            else if (w == "+shift" || w == "+ctrl") {
                // No key-up is sent here, so the box sees the key as held for the words that
                // follow until the matching "-" word.
                Key(box, kEventKeyTrigger, w == "+shift" ? 16 : 17);
                Key(box, kEventKeyDown, w == "+shift" ? 16 : 17);
            } else if (w == "-shift" || w == "-ctrl") {
                Key(box, kEventKeyUp, w == "-shift" ? 16 : 17);
            } else if (w.size() == 2 && w[0] == '^') {
                Key(box, kEventKeyDown, 17);
                // Virtual key codes of letters are their capital ASCII codes, so "^a" taps 65.
                Tap(box, std::toupper(static_cast<unsigned char>(w[1])));
                Key(box, kEventKeyUp, 17);
            } else if (w.rfind("t:", 0) == 0) {
                // Typed text goes in directly and not as key events. Words are split at white
                // space, so the text itself cannot hold a space.
                box->InsertText(Decode(w.substr(2)));
            } else {
                ADD_FAILURE() << "word " << w;
            }
        }
    }
    // "@A" gives "あ" and "@" before any other character gives "亜", so "@A@Bcd" is four characters.
    // An "@" at the very end stays as it is.
    static std::string Decode(const std::string& s) {
        std::string out;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '@' && i + 1 < s.size()) {
                out += s[++i] == 'A' ? kA : kAa;
            } else {
                out += s[i];
            }
        }
        return out;
    }

    CFakeInputString m_input;
    CSystemWithInput m_inputSystem;
    guitest::CRecorder m_events;
};

TEST_F(TextBoxViewTest, EditingTable) {
    struct Case {
        const char* name;
        std::string text;
        const char* script;  // after the caret was put at the end with End
        std::string left, right;
        // The character index where the selection began, or -1 for none. After a copy it is -1 in
        // the editable case but stays in the read-only ones. For "abc" read-only, "<" moves the
        // caret from 3 to 2, Shift with "<" moves it to 1 and leaves the anchor at 2, and the copy
        // takes "b".
        int32_t anchor;
        std::string clipboard;  // "-" when the clipboard is not looked at
        bool readOnly = false;
        int32_t maximum = 2000;
    };
    // Typing is limited by the room left: with a maximum of 3 and one character present, "@A@Bcd"
    // puts in only its first two.
    const Case cases[] = {
        {"backspace takes the whole double-byte character", kA + kAa + kKa, "< bs", kA, kKa, -1, "-"},
        {"left then right returns", kA + kAa + kKa, "< < >", kA + kAa, kKa, -1, "-"},
        {"shift right twice from 1 then copy", "abcd", "home > +shift > > -shift ^c", "abc", "d", 1, "bc"},
        {"select all then a character replaces all", kA + "bc", "^a t:x", "x", "", -1, "-"},
        {"home and end", "abc", "home", "", "abc", -1, "-"},
        {"delete after the caret", "abc", "home del", "", "bc", -1, "-"},
        {"delete with a selection", "abcde", "< +shift < < -shift del", "ab", "e", -1, "-"},
        {"cut", "abcde", "home +shift > > -shift ^x", "", "cde", -1, "ab"},
        {"shift release without a move leaves no selection", "abc", "+shift -shift t:x", "abcx", "", -1, "-"},
        {"one below the maximum takes a double-byte character", "ab", "t:@A", "ab" + kA, "", -1, "-", false, 3},
        {"at the maximum typing is dropped", "abc", "t:@A t:d", "abc", "", -1, "-", false, 3},
        {"a long typing is cut to what fits", "a", "home t:@A@Bcd", kA + kAa, "a", -1, "-", false, 3},
        {"a lead byte without its trail is not typed", "ab", "< t:x\x81", "ax", "b", -1, "-"},
        {"read-only: caret, selection and copy", "abc", "< +shift < -shift ^c bs del ^x ^v", "a", "bc", 2, "b", true},
        {"read-only select all copies", kA + "b", "^a ^c", kA + "b", "", 0, kA + "b", true},
    };
    int32_t number = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* box = Box(number++);
        // The maximum goes in before the text, since SetText cuts to whatever maximum is in force.
        box->GetModel().SetMaxCharacters(c.maximum);
        box->GetModel().SetText(c.text);
        box->GetModel().SetReadOnly(c.readOnly);
        Frame(box);
        // A known content makes a copy that did not happen show up, instead of passing on what an
        // earlier case left behind.
        win32only::CClipboard().SetText("unchanged");
        Run(box, "end " + std::string(c.script));
        EXPECT_EQ(box->GetLeftText(), c.left);
        EXPECT_EQ(box->GetRightText(), c.right);
        EXPECT_EQ(box->GetSelectionAnchor(), c.anchor);
        EXPECT_EQ(box->GetModel().GetText(), c.left + c.right);
        if (c.clipboard != "-") {
            EXPECT_EQ(win32only::CClipboard().GetText(), c.clipboard);
        }
    }
}

TEST_F(TextBoxViewTest, PasteDropsControlBytes) {
    auto* box = Box(10);
    box->GetModel().SetText("ab");
    Frame(box);
    win32only::CClipboard().SetText(std::string("x\ty\nz\r") + kA);
    Run(box, "end < ^v");
    EXPECT_EQ(box->GetModel().GetText(), "ax y z" + kA + "b");
    // The caret counts characters: "a", the five of "x y z" and "あ" make 7, though they take 8
    // bytes.
    EXPECT_EQ(box->GetCaretIndex(), 7);
}

TEST_F(TextBoxViewTest, ChangedOncePerFrameAndFixedAfterEnter) {
    auto* box = Box(10);
    // Lets the box settle before the recorder is cleared, so that only events from the two
    // insertions are counted.
    Frame(box);
    m_events.Clear();
    box->InsertText("a");
    box->InsertText("b");
    Frame(box);
    Frame(box);
    EXPECT_EQ(m_events.Count(kEventChanged), 1);

    // A script's text puts the caret at the start and drops the selection made in the old text.
    Run(box, "end +shift < -shift");
    box->GetModel().SetText("xyz");
    Frame(box);
    EXPECT_EQ(m_events.Count(kEventChanged), 2);
    EXPECT_EQ(box->GetCaretIndex(), 0);
    EXPECT_EQ(box->GetSelectionAnchor(), -1);
    Run(box, "del");
    EXPECT_EQ(box->GetModel().GetText(), "yz");
    // Sends the Changed that the deletion made due; left pending, it would hold back the Fixed
    // expected next.
    Frame(box);

    m_events.Clear();
    Tap(box, 13);
    Frame(box);
    // The whole list is compared: Enter adds no text, so no Changed appears, and Fixed comes after
    // the key-up.
    EXPECT_EQ(m_events.types,
              (std::vector<int32_t>{kEventKeyTrigger, kEventKeyDown, kEventKeyPress, kEventKeyUp, kEventFixed}));

    // A Changed due in the same update puts Fixed one frame later.
    m_events.Clear();
    Tap(box, 13);
    box->InsertText("q");
    Frame(box);
    EXPECT_EQ(m_events.Count(kEventFixed), 0);
    EXPECT_EQ(m_events.Count(kEventChanged), 1);
    Frame(box);
    EXPECT_EQ(m_events.Count(kEventFixed), 1);

    // The Enter that confirms a composition gives nothing.
    m_events.Clear();
    m_input.composing = true;
    // Composing is already false again at the key-up, so the box has to remember how things stood
    // when Enter went down.
    Key(box, kEventKeyTrigger, 13);
    m_input.composing = false;
    Key(box, kEventKeyUp, 13);
    Frame(box);
    Frame(box);
    EXPECT_EQ(m_events.Count(kEventFixed), 0);

    // Losing the focus sends Fixed at once.
    box->OnLostFocus();
    EXPECT_EQ(m_events.Count(kEventFixed), 1);
}

TEST_F(TextBoxViewTest, InputMethodFaceSizeAndState) {
    // Types 256 and 300 both give the external font's name, while 4 and -1 fall back to the face
    // of type 0.
    const std::pair<int32_t, const char*> faces[] = {
        {0, "ＭＳ ゴシック"},  {1, "ＭＳ 明朝"},      {2, "@ＭＳ ゴシック"}, {3, "@ＭＳ 明朝"},
        {256, "外部フォント"}, {300, "外部フォント"}, {4, "ＭＳ ゴシック"},  {-1, "ＭＳ ゴシック"},
    };
    for (const auto& [type, face] : faces) EXPECT_EQ(GetIMEFaceName(type), common::Cp932(face)) << type;

    auto* box = Box(10);
    EXPECT_EQ(box->GetDerivedTextProperty().size, 24);
    EXPECT_EQ(box->GetDerivedTextProperty().GetTextHeight(), 24);
    box->GetModel().SetSize(200, 31);
    textsurface::CTextSurfaceProperty p = box->GetModel().GetTextProperty();
    p.weight = 1.5f;
    box->GetModel().SetTextProperty(p);
    EXPECT_EQ(box->GetDerivedTextProperty().size, 22);

    m_input.log.clear();
    box->SetInputState(true);
    box->SetInputState(true);
    // The second call opens the input method again although the state is the same: repeats are
    // passed on.
    EXPECT_EQ(m_input.log, "open open ");
    box->GetModel().SetInputState(false);
    m_input.log.clear();
    box->OnFocus();
    // Input begins before the state is applied, and on losing the focus the input method is closed
    // before input ends.
    EXPECT_EQ(m_input.log, "begin close ");
    m_input.log.clear();
    box->OnLostFocus();
    EXPECT_EQ(m_input.log, "close end ");
}

TEST_F(TextBoxViewTest, RecordLoadPutsTheCaretAtTheStartWithoutChanged) {
    auto* box = Box(10);
    fileimage::CFileImageMaker out;
    ASSERT_TRUE(Sample().SaveImage(out));
    fileimage::CFileImageAnalyser in(out.GetData());
    ASSERT_TRUE(box->LoadImage(0, in));
    // The whole text stands to the right of the caret, which is therefore at 0.
    EXPECT_EQ(box->GetRightText(), "name" + kA);
    m_events.Clear();
    Frame(box);
    EXPECT_EQ(m_events.Count(kEventChanged), 0);
    EXPECT_EQ(m_events.Count(kEventCreated), 0);
    // Selects everything: the anchor goes to 0 and the caret behind the 5 characters, in a box
    // that the record made read-only.
    box->ResetEditText();
    EXPECT_EQ(box->GetCaretIndex(), 5);
    EXPECT_EQ(box->GetSelectionAnchor(), 0);
}

}  // namespace
