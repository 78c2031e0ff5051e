// The dialog resource "VESK_DIALOG" as compiled: units, styles, caption, font and the controls
// in template order, read from this program's resources and from VESK.exe's.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One control, used both for what the parser finds and for the expected rows, so the two compare
// field by field. Position and size are in dialog units, not pixels.
struct Control {
    DWORD style;
    DWORD extendedStyle;
    short x, y, cx, cy;
    WORD id;
    WORD classAtom; // 0x80 button, 0x81 edit, 0x82 static
    std::u16string text;
};

struct Template {
    DWORD style = 0;
    DWORD extendedStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    bool noMenu = false;
    bool noClass = false;
    std::u16string caption;
    WORD pointSize = 0;
    std::u16string font;
    std::vector<Control> controls;
};

// Reads the resource as a run of 16-bit words. Failure is sticky: a read past the end yields 0 and
// clears good for the rest of the parse, so callers may read many fields and ask ok() once at the
// end.
class Reader {
  public:
    Reader(const uint8_t *data, size_t size) : p(data), end(data + size), start(data) {}
    bool ok() const { return good; }
    WORD word() {
        if (p + 2 > end) {
            good = false;
            return 0;
        }
        WORD v;
        memcpy(&v, p, 2);
        p += 2;
        return v;
    }
    DWORD dword() {
        // The low word is read in a statement of its own because C++ does not fix the order in
        // which the operands of | are evaluated.
        const DWORD low = word();
        return low | (DWORD(word()) << 16);
    }
    std::u16string text() {
        std::u16string s;
        // A read past the end also ends the text, so a missing terminator cannot keep this loop
        // running.
        for (WORD c; (c = word()) != 0 && good;) s.push_back(char16_t(c));
        return s;
    }
    // Alignment counts from the start of the template, not from the memory address: offset 42
    // moves to 44, and 44 stays.
    void alignDword() {
        while ((p - start) % 4) ++p;
    }

  private:
    const uint8_t *p, *end, *start;
    bool good = true;
};

// An ordinal (0xFFFF and a number) or a text.
bool readOrdinal(Reader &r, WORD *ordinal, std::u16string *text) {
    // The words FFFF 0080 give the ordinal 0x80 and true. A first word of 0 is an empty text and
    // gives false.
    const WORD first = r.word();
    if (first == 0xFFFF) {
        *ordinal = r.word();
        return true;
    }
    *ordinal = 0;
    std::u16string s;
    for (WORD c = first; c != 0 && r.ok(); c = r.word()) s.push_back(char16_t(c));
    if (text) *text = s;
    return false;
}

// Maps a class written by name to the atom that stands for the same system class, so both
// spellings compare equal. Only ASCII letters are folded; another class gives 0, which no expected
// row has.
WORD atomOfClassName(const std::u16string &name) {
    std::u16string upper;
    for (char16_t c : name) upper.push_back(c >= u'a' && c <= u'z' ? char16_t(c - 32) : c);
    if (upper == u"BUTTON") return 0x80;
    if (upper == u"EDIT") return 0x81;
    if (upper == u"STATIC") return 0x82;
    return 0;
}

// The reads follow the layout of the resource, so their order must not change. On false the
// template may be partly filled.
bool parseTemplate(const uint8_t *data, size_t size, Template *t) {
    Reader r(data, size);
    t->style = r.dword();
    t->extendedStyle = r.dword();
    const WORD count = r.word();
    t->x = short(r.word());
    t->y = short(r.word());
    t->cx = short(r.word());
    t->cy = short(r.word());
    WORD ordinal;
    std::u16string name;
    // An absent menu or class is a single 0 word, which reads as an empty text; an ordinal or a
    // name makes the flag false.
    t->noMenu = !readOrdinal(r, &ordinal, &name) && name.empty();
    t->noClass = !readOrdinal(r, &ordinal, &name) && name.empty();
    t->caption = r.text();
    // Size and font name are in the data only when this style bit is set. Reading them without it
    // would take the first control's bytes for them.
    if (t->style & DS_SETFONT) {
        t->pointSize = r.word();
        t->font = r.text();
    }
    for (WORD i = 0; i < count && r.ok(); ++i) {
        // Each control starts on a DWORD boundary, while the text before it may end between two.
        r.alignDword();
        Control c;
        c.style = r.dword();
        c.extendedStyle = r.dword();
        c.x = short(r.word());
        c.y = short(r.word());
        c.cx = short(r.word());
        c.cy = short(r.word());
        c.id = r.word();
        std::u16string className;
        if (!readOrdinal(r, &c.classAtom, &className)) c.classAtom = atomOfClassName(className);
        WORD textOrdinal;
        // When the text is an ordinal, c.text stays empty and the number is dropped.
        readOrdinal(r, &textOrdinal, &c.text);
        const WORD extra = r.word();
        for (WORD skip = 0; skip < extra; skip += 2) r.word();
        t->controls.push_back(c);
    }
    return r.ok();
}

// Returns a copy of the resource bytes, or an empty vector when the module has no such dialog; the
// caller reports that.
std::vector<uint8_t> dialogResource(HMODULE module) {
    HRSRC found = FindResourceA(module, "VESK_DIALOG", MAKEINTRESOURCEA(5)); // RT_DIALOG
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module, found);
    const auto *bytes = static_cast<const uint8_t *>(LockResource(loaded));
    return std::vector<uint8_t>(bytes, bytes + SizeofResource(module, found));
}

constexpr DWORD kBase = WS_CHILD | WS_VISIBLE;
// Rows stand in template order, which is also the tab order, and are compared by position:
// swapping two controls in the resource fails the test even if nothing else changes.
const Control kControls[] = {
    {kBase | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 28, 66, 50, 14, 50200, 0x80, u"OK"},
    {kBase | BS_PUSHBUTTON | WS_TABSTOP, 0, 106, 65, 50, 14, 50201, 0x80, u"キャンセル"},
    {kBase | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 16, 39, 38, 15, 50101, 0x81, u""},
    {kBase | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 70, 39, 38, 15, 50102, 0x81, u""},
    {kBase | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 126, 39, 38, 15, 50103, 0x81, u""},
    {kBase | SS_LEFT | WS_GROUP, 0, 14, 29, 9, 8, 50001, 0x82, u"姓"},
    {kBase | SS_LEFT | WS_GROUP, 0, 72, 29, 17, 8, 50002, 0x82, u"名前"},
    {kBase | SS_LEFT | WS_GROUP, 0, 133, 29, 17, 8, 50003, 0x82, u"愛称"},
    {kBase | SS_LEFT | WS_GROUP, 0, 25, 7, 128, 8, 50004, 0x82, u"主人公の名前と愛称を入力して下さい。"},
    {kBase | SS_LEFT | WS_GROUP, 0, 62, 16, 55, 8, 50005, 0x82, u"（各３文字以内）"},
};

// The ASSERT lines leave only this function, so a calling test still runs the lines after the
// call.
void expectTheTable(const std::vector<uint8_t> &bytes) {
    ASSERT_FALSE(bytes.empty()) << "no VESK_DIALOG resource";
    Template t;
    ASSERT_TRUE(parseTemplate(bytes.data(), bytes.size(), &t));
    // The 0x40 bit in here is DS_SETFONT, without which the parser would leave pointSize at 0 and
    // font empty.
    EXPECT_EQ(t.style, 0x80C800C0u);
    EXPECT_EQ(t.extendedStyle, 0u);
    EXPECT_EQ(t.x, 0);
    EXPECT_EQ(t.y, 0);
    EXPECT_EQ(t.cx, 186);
    EXPECT_EQ(t.cy, 95);
    EXPECT_TRUE(t.noMenu);
    EXPECT_TRUE(t.noClass);
    EXPECT_TRUE(t.caption == u"「Zovanna!」名前入力");
    EXPECT_EQ(t.pointSize, 9);
    EXPECT_TRUE(t.font == u"ＭＳ Ｐゴシック");
    // Has to stop here on a mismatch, since the loop indexes both lists with one counter.
    ASSERT_EQ(t.controls.size(), std::size(kControls));
    for (size_t i = 0; i < std::size(kControls); ++i) {
        const Control &want = kControls[i], &got = t.controls[i];
        SCOPED_TRACE(want.id);
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(got.style, want.style);
        EXPECT_EQ(got.extendedStyle, 0u);
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.cx, want.cx);
        EXPECT_EQ(got.cy, want.cy);
        EXPECT_EQ(got.classAtom, want.classAtom);
        EXPECT_TRUE(got.text == want.text);
    }
}

TEST(DialogTemplate, MatchesTheTable) {
    expectTheTable(dialogResource(GetModuleHandleA(nullptr)));
}

TEST(DialogTemplate, VeskCarriesTheSameResource) {
    const char *exe = getenv("VESK_EXE");
    ASSERT_NE(exe, nullptr) << "run through CTest, which names VESK.exe";
    // As a data file the program is mapped for its resources only: none of its code runs.
    HMODULE vesk = LoadLibraryExA(exe, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(vesk, nullptr) << exe;
    const std::vector<uint8_t> bytes = dialogResource(vesk);
    expectTheTable(bytes);
    // The whole resource is compared too, which covers bytes that the parser skips, such as
    // padding and creation data.
    EXPECT_EQ(bytes, dialogResource(GetModuleHandleA(nullptr)));
    FreeLibrary(vesk);
}

} // namespace
