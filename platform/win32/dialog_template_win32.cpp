// The dialog template table made into the DLGTEMPLATEEX the dialog manager
// reads, so the Windows dialog and the Qt one come from one table. The
// layout is the documented one of an extended template: WORDs, strings as
// zero-terminated UTF-16, the header and each item on a DWORD boundary.
#include <cstring>

#include "platform/core/text_utf16.h"
#include "platform/dialog_template.h"
#include "platform/win32/win32_access.h"

namespace {

class TemplateWriter {
public:
    void Word(WORD w) { m_words.push_back(w); }
    void Dword(DWORD d) {
        Word(WORD(d & 0xFFFF));
        Word(WORD(d >> 16));
    }
    void Text(const char* utf8) {
        for (wchar_t c : Utf16(utf8 ? utf8 : ""))
            Word(WORD(c));
        Word(0);
    }
    void AlignDword() {
        if (m_words.size() % 2)
            Word(0);
    }
    std::vector<WORD> Take() { return std::move(m_words); }

private:
    std::vector<WORD> m_words;
};

// The predefined classes go in as their atoms, as a resource compiler
// writes them; any other class by name.
void WriteClass(TemplateWriter& out, const char* windowClass) {
    static const struct {
        const char* name;
        WORD atom;
    } kAtoms[] = {{"BUTTON", 0x0080}, {"EDIT", 0x0081}, {"STATIC", 0x0082}};
    for (const auto& a : kAtoms) {
        if (std::strcmp(windowClass, a.name) == 0) {
            out.Word(0xFFFF);
            out.Word(a.atom);
            return;
        }
    }
    out.Text(windowClass);
}

} // namespace

std::vector<WORD> BuildDialogTemplate(const DialogTemplate& t) {
    TemplateWriter out;
    out.Word(1);      // dlgVer
    out.Word(0xFFFF); // signature: extended
    out.Dword(0);     // helpID
    out.Dword(t.exStyle);
    out.Dword(t.style);
    out.Word(WORD(t.itemCount));
    out.Word(WORD(t.x));
    out.Word(WORD(t.y));
    out.Word(WORD(t.cx));
    out.Word(WORD(t.cy));
    out.Word(0); // no menu
    out.Word(0); // the dialog class
    out.Text(t.caption);
    if (t.style & DS_SETFONT) {
        out.Word(WORD(t.pointSize));
        out.Word(WORD(t.weight));
        out.Word(WORD((t.italic ? 1 : 0) | (t.charset << 8)));
        out.Text(t.fontFace);
    }
    for (std::size_t i = 0; i < t.itemCount; ++i) {
        const DialogItemTemplate& item = t.items[i];
        out.AlignDword();
        out.Dword(0); // helpID
        out.Dword(item.exStyle);
        // A control paints none of the controls made before it: the "%"
        // label reaches a dialog unit into the percent box, whose edge the
        // label would otherwise paint over.
        out.Dword(item.style | WS_CLIPSIBLINGS);
        out.Word(WORD(item.x));
        out.Word(WORD(item.y));
        out.Word(WORD(item.cx));
        out.Word(WORD(item.cy));
        out.Dword(DWORD(item.id));
        WriteClass(out, item.windowClass);
        out.Text(item.text);
        out.Word(0); // no creation data
    }
    return out.Take();
}
