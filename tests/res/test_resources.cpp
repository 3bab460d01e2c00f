// The resources as the platform layer finds them: the dialog template's
// controls in their fixed order with their exact texts and styles, the icon
// images loaded through the resource system, and the Windows icon file
// holding the same pixels in the bitmap layout resource compilers expect.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/dialog_template.h"
#include "res/resource.h"

namespace {

const DialogTemplate& MainDialog() {
    const DialogTemplate* dialog = FindDialogTemplate(IDD_MAIN_DIALOG);
    EXPECT_NE(dialog, nullptr);
    return *dialog;
}

// Texts spelled as UTF-8 bytes, so they do not depend on how this file is read.
const std::string kIdeographicSpace = "\xE3\x80\x80";

// IDR_MAINFRAME is the id of the icon group, so an id of another resource kind must find no
// dialog, just as 0 finds none.
TEST(DialogTemplate, OnlyTheMainDialogExists) {
    EXPECT_EQ(FindDialogTemplate(0), nullptr);
    EXPECT_EQ(FindDialogTemplate(IDR_MAINFRAME), nullptr);
    ASSERT_NE(FindDialogTemplate(IDD_MAIN_DIALOG), nullptr);
    EXPECT_EQ(FindDialogTemplate(IDD_MAIN_DIALOG)->id, UINT(IDD_MAIN_DIALOG));
}

TEST(DialogTemplate, Frame) {
    const DialogTemplate& d = MainDialog();
    // Style words are compared whole, so a bit gained fails the test as surely as a bit lost.
    EXPECT_EQ(d.style, 0x90CA00C0u);
    EXPECT_EQ(d.exStyle, 0x00040000u);
    EXPECT_EQ(d.x, 0);
    EXPECT_EQ(d.y, 0);
    EXPECT_EQ(d.cx, 234);
    EXPECT_EQ(d.cy, 201);
    // "負荷試験用の大容量データを作成"
    EXPECT_STREQ(d.caption, "\xE8\xB2\xA0\xE8\x8D\xB7\xE8\xA9\xA6\xE9\xA8\x93\xE7\x94\xA8"
                            "\xE3\x81\xAE\xE5\xA4\xA7\xE5\xAE\xB9\xE9\x87\x8F\xE3\x83\x87"
                            "\xE3\x83\xBC\xE3\x82\xBF\xE3\x82\x92\xE4\xBD\x9C\xE6\x88\x90");
    EXPECT_STREQ(d.fontFace, "MS UI Gothic");
    EXPECT_EQ(d.pointSize, 9);
    EXPECT_EQ(d.weight, 0);
    EXPECT_FALSE(d.italic);
    EXPECT_EQ(d.charset, 1);
    EXPECT_EQ(d.itemCount, 38u);
}

TEST(DialogTemplate, RowsByPosition) {
    // One expected control, with index as its position in the template's items. The text is a
    // std::string because some rows join kIdeographicSpace to a literal when the table is built.
    struct Row {
        std::size_t index;
        int id;
        const char* windowClass;
        std::string text;
        short x, y, cx, cy;
        DWORD style, exStyle;
    };
    // A sample of the 38 controls, picked by position. The tests after this one walk all the
    // items, but check only ids, visibility, bounds, tab stops and radio groups.
    const Row rows[] = {
        // "　レコード件数"
        {0, IDC_STATIC, "STATIC",
         kIdeographicSpace + "\xE3\x83\xAC\xE3\x82\xB3\xE3\x83\xBC\xE3\x83\x89"
                             "\xE4\xBB\xB6\xE6\x95\xB0",
         6, 12, 50, 13, 0x50020200, 0x00020000},
        {1, IDC_TEXT_COUNT, "EDIT", "", 61, 12, 65, 13, 0x50812082, 0},
        {5, IDC_TEXT_SIZE, "EDIT", "", 61, 40, 65, 13, 0x50800882, 0},
        {8, IDC_TEXT_DIGITS, "BUTTON", "\xE6\x95\xB0\xE5\xAD\x97", 139, 14, 32, 9, 0x50000009,
         0}, // "数字"
        // "TEXTファイル" LF "作成"
        {11, IDC_MAKE_TEXT, "BUTTON",
         "TEXT\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\n\xE4\xBD\x9C\xE6\x88\x90", 180, 11,
         46, 30, 0x50032001, 0},
        // "　項目長"
        {16, IDC_STATIC, "STATIC", kIdeographicSpace + "\xE9\xA0\x85\xE7\x9B\xAE\xE9\x95\xB7", 6,
         114, 50, 13, 0x50020200, 0x00020000},
        {23, IDC_CSV_PATH, "EDIT", "", 62, 159, 136, 13, 0x50810080, 0},
        // "CSVファイル" LF "作成"
        {27, IDOK, "BUTTON",
         "CSV\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\n\xE4\xBD\x9C\xE6\x88\x90", 178, 86,
         46, 30, 0x50032001, 0},
        {29, IDCANCEL, "BUTTON", "\xE7\xB5\x82\xE4\xBA\x86", 0, 80, 6, 6, 0x50010000, 0}, // "終了"
        {30, IDC_PROGRESS, "msctls_progress32", "", 3, 183, 119, 12, 0x50800001, 0},
        {31, IDC_PERCENT, "EDIT", "", 123, 183, 15, 12, 0x50000882, 0x00000200},
        {32, IDC_PERCENT_LABEL, "STATIC", "%", 137, 183, 9, 12, 0x50020201, 0},
        {33, IDC_BYTES, "EDIT", "", 153, 183, 55, 12, 0x50800881, 0},
        {34, IDC_BYTES_LABEL, "STATIC", "BYTE", 211, 183, 20, 12, 0x50020200, 0},
        {37, IDC_STATIC, "BUTTON", "", 3, 77, 228, 101, 0x50000007, 0},
    };
    const DialogTemplate& d = MainDialog();
    // This has to stop the test rather than just note a failure: the last row reads items[37],
    // which exists only if the count is right.
    ASSERT_EQ(d.itemCount, 38u);
    for (const Row& row : rows) {
        SCOPED_TRACE("row index " + std::to_string(row.index));
        const DialogItemTemplate& item = d.items[row.index];
        EXPECT_EQ(item.id, row.id);
        EXPECT_STREQ(item.windowClass, row.windowClass);
        EXPECT_EQ(std::string(item.text), row.text);
        EXPECT_EQ(item.x, row.x);
        EXPECT_EQ(item.y, row.y);
        EXPECT_EQ(item.cx, row.cx);
        EXPECT_EQ(item.cy, row.cy);
        EXPECT_EQ(item.style, row.style);
        EXPECT_EQ(item.exStyle, row.exStyle);
    }
}

TEST(DialogTemplate, EveryControlIsAVisibleChildInsideTheDialogWithItsOwnId) {
    const DialogTemplate& d = MainDialog();
    std::set<int> ids;
    int unnamed = 0;
    for (std::size_t i = 0; i < d.itemCount; ++i) {
        SCOPED_TRACE("row index " + std::to_string(i));
        const DialogItemTemplate& item = d.items[i];
        // Both bits must be set; the mask leaves the other style bits out of the comparison.
        EXPECT_EQ(item.style & (WS_CHILD | WS_VISIBLE), WS_CHILD | WS_VISIBLE);
        EXPECT_NE(item.text, nullptr);
        EXPECT_GE(item.x, 0);
        EXPECT_GE(item.y, 0);
        // The far edges may touch the frame but not pass it. The last group box ends at 3 + 228 =
        // 231 of 234 across and 77 + 101 = 178 of 201 down.
        EXPECT_LE(item.x + item.cx, d.cx);
        EXPECT_LE(item.y + item.cy, d.cy);
        // IDC_STATIC is shared by the controls the program does not address one by one, so it is
        // counted here and kept out of the check for repeats.
        if (item.id == IDC_STATIC) {
            ++unnamed;
        } else {
            // insert() reports false in second when the id is already in the set, which is how a
            // repeat shows.
            EXPECT_TRUE(ids.insert(item.id).second) << "id " << item.id << " repeats";
        }
    }
    // The 10 row captions and 4 group boxes carry no id; the other 24 do.
    EXPECT_EQ(unnamed, 14);
    // The two counts must add up to the item count: 14 + 24 = 38. A new control changes one of
    // them as well as the count in the Frame test.
    EXPECT_EQ(ids.size(), 24u);
}

TEST(DialogTemplate, TabStopsInOrder) {
    const DialogTemplate& d = MainDialog();
    std::vector<int> stops;
    for (std::size_t i = 0; i < d.itemCount; ++i) {
        // WS_TABSTOP is the bit 0x00010000: the record count's 0x50812082 has it, the digits radio
        // button's 0x50000009 does not.
        if (d.items[i].style & WS_TABSTOP) {
            stops.push_back(d.items[i].id);
        }
    }
    // The dialog manager tabs through controls in item order, so comparing the whole list catches
    // a moved control as well as a tab stop added or lost.
    const std::vector<int> expected = {
        IDC_TEXT_COUNT, IDC_TEXT_RECLEN,  IDC_TEXT_PATH, IDC_MAKE_TEXT, IDC_CSV_COUNT,
        IDC_CSV_FIELDS, IDC_CSV_FIELDLEN, IDC_CSV_PATH,  IDOK,          IDCANCEL,
    };
    EXPECT_EQ(stops, expected);
}

// The radio buttons that share a group with the given one, found as the
// dialog manager finds them: back to the control that opens the group
// (WS_GROUP), forward to the next one that opens another.
std::vector<int> RadioGroupOf(const DialogTemplate& d, int id) {
    std::size_t at = 0;
    while (at < d.itemCount && d.items[at].id != id) {
        ++at;
    }
    std::size_t first = at;
    // The walk starts at the control itself, so a button that carries WS_GROUP opens its own
    // group. Item 0 ends the walk even without the style.
    while (first > 0 && !(d.items[first].style & WS_GROUP)) {
        --first;
    }
    std::vector<int> radios;
    for (std::size_t i = first; i < d.itemCount; ++i) {
        // The opening control carries WS_GROUP too; without i > first the loop would end on it and
        // find no radio buttons.
        if (i > first && (d.items[i].style & WS_GROUP)) {
            break;
        }
        // The class is checked first because the low style bits mean something else in an EDIT or
        // STATIC. Among buttons, 0x50000009 masks to 9, an automatic radio button, while the
        // 0x50032001 of IDOK masks to 1 and is passed over.
        if (std::strcmp(d.items[i].windowClass, "BUTTON") == 0 &&
            (d.items[i].style & BS_TYPEMASK) == BS_AUTORADIOBUTTON) {
            radios.push_back(d.items[i].id);
        }
    }
    return radios;
}

TEST(DialogTemplate, EachRadioTrioIsAGroupOfItsOwn) {
    const DialogTemplate& d = MainDialog();
    const std::vector<int> text = {IDC_TEXT_DIGITS, IDC_TEXT_LETTERS, IDC_TEXT_ALNUM};
    const std::vector<int> csv = {IDC_CSV_DIGITS, IDC_CSV_LETTERS, IDC_CSV_ALNUM};
    // The group is asked for from each member, since each must lead to the same three. A stray
    // WS_GROUP on the second button, for example, would leave the first one alone in its group.
    for (int id : text) {
        EXPECT_EQ(RadioGroupOf(d, id), text) << "radio " << id;
    }
    for (int id : csv) {
        EXPECT_EQ(RadioGroupOf(d, id), csv) << "radio " << id;
    }
}

// Both icon tests index this by image position, so its order must match the path list and the
// entries of the icon file alike.
const int kIconSizes[] = {128, 64, 48, 32, 22, 16};

TEST(IconImages, SixImagesLargestFirstWithAlpha) {
    // 99 is neither the 6 expected here nor the 0 expected for an unknown group, so a lookup that
    // leaves count unwritten is noticed.
    std::size_t count = 99;
    const char* const* paths = FindIconImages(IDR_MAINFRAME, &count);
    ASSERT_NE(paths, nullptr);
    // The loop indexes kIconSizes by the same i, so a larger count must end the test before it
    // reads past the six sizes.
    ASSERT_EQ(count, 6u);
    for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(paths[i]);
        const int size = kIconSizes[i];
        EXPECT_EQ(std::string(paths[i]), ":/morvane/icon-" + std::to_string(size) + ".png");
        QImage image(QString::fromUtf8(paths[i]));
        // An image that is absent or cannot be decoded comes back null; the test stops here before
        // any pixel is read.
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), size);
        EXPECT_EQ(image.height(), size);
        // This tells only that the format can hold alpha. An image can have the channel and still
        // be opaque all over, so two pixels are looked at as well.
        EXPECT_TRUE(image.hasAlphaChannel());
        // The sheet does not fill the square: its left edge is see-through,
        // and the middle is drawn.
        EXPECT_EQ(qAlpha(image.pixel(0, size / 2)), 0);
        EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255);
    }
}

TEST(IconImages, UnknownGroupIsNull) {
    std::size_t count = 99;
    EXPECT_EQ(FindIconImages(IDD_MAIN_DIALOG, &count), nullptr);
    EXPECT_EQ(count, 0u);
}

// Little-endian, low byte first: 0x28 0x00 gives 40. The bytes are plain char, which may be
// signed, so without the casts 0x80 would be widened with ones and spoil the upper bits.
std::uint32_t Read16(const QByteArray& b, qsizetype at) {
    return std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8;
}
// The low half comes first: the bytes 78 56 34 12 (hex) give 0x5678 | 0x1234 << 16 = 0x12345678.
std::uint32_t Read32(const QByteArray& b, qsizetype at) {
    return Read16(b, at) | Read16(b, at + 2) << 16;
}

// The Windows icon group holds the same six images, each a 32-bit
// uncompressed bitmap: a header with the doubled height, BGRA rows from the
// bottom up, then a 1-bit mask that is set exactly where alpha is zero.
TEST(IconFile, SameImagesAsUncompressedBitmaps) {
    QFile file(MORVANE_RES_DIR "/morvane.ico");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray ico = file.readAll();
    ASSERT_GE(ico.size(), 6);
    EXPECT_EQ(Read16(ico, 0), 0u);
    EXPECT_EQ(Read16(ico, 2), 1u);
    ASSERT_EQ(Read16(ico, 4), 6u);

    for (int i = 0; i < 6; ++i) {
        const int size = kIconSizes[i];
        SCOPED_TRACE("icon " + std::to_string(size));
        // The directory is a 6-byte header and then 16 bytes for each image, so the 48-pixel image
        // (i = 2) has its entry at 6 + 32 = 38.
        const qsizetype entry = 6 + 16 * i;
        EXPECT_EQ(std::uint8_t(ico[entry]), size);
        EXPECT_EQ(std::uint8_t(ico[entry + 1]), size);
        EXPECT_EQ(Read16(ico, entry + 4), 1u);  // planes
        EXPECT_EQ(Read16(ico, entry + 6), 32u); // bits per pixel
        const std::uint32_t length = Read32(ico, entry + 8);
        const std::uint32_t at = Read32(ico, entry + 12);
        // Mask rows are padded to whole 4-byte units: 22 pixels take 4 bytes, 48 take 8 and 128
        // take 16.
        const std::uint32_t maskStride = (size + 31) / 32 * 4;
        // For 16 pixels this is 40 + 1024 + 64 = 1128 bytes. It stops the test on a difference
        // because the pixel loop finds its bytes from this same layout.
        ASSERT_EQ(length, 40 + size * size * 4 + maskStride * size);
        ASSERT_LE(at + length, std::uint32_t(ico.size()));

        EXPECT_EQ(Read32(ico, at), 40u);
        EXPECT_EQ(Read32(ico, at + 4), std::uint32_t(size));
        // The height counts the colour rows and the mask rows together, so the 16-pixel image says
        // 32.
        EXPECT_EQ(Read32(ico, at + 8), std::uint32_t(2 * size));
        EXPECT_EQ(Read16(ico, at + 12), 1u);
        EXPECT_EQ(Read16(ico, at + 14), 32u);
        EXPECT_EQ(Read32(ico, at + 16), 0u); // BI_RGB: uncompressed

        // The PNG may load in another pixel format. ARGB32 keeps colours not multiplied by alpha,
        // so the channels can be compared byte for byte.
        const QImage png = QImage(QString(":/morvane/icon-%1.png").arg(size))
                               .convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(png.width(), size);
        const std::uint32_t pixels = at + 40;
        const std::uint32_t mask = pixels + size * size * 4;
        // Differences are counted and reported once; an expectation per pixel could print 16384
        // failures for the largest image alone.
        int mismatches = 0;
        for (int y = 0; y < size; ++y) {
            const int row = size - 1 - y; // bottom-up
            for (int x = 0; x < size; ++x) {
                const QRgb want = png.pixel(x, y);
                // In the 16-pixel image, the pixel at x 3 of the top line lies in stored row 15,
                // at (15 * 16 + 3) * 4 = 972 bytes into the colours.
                const std::uint32_t p = pixels + (row * size + x) * 4;
                const bool same = std::uint8_t(ico[p]) == qBlue(want) &&
                                  std::uint8_t(ico[p + 1]) == qGreen(want) &&
                                  std::uint8_t(ico[p + 2]) == qRed(want) &&
                                  std::uint8_t(ico[p + 3]) == qAlpha(want);
                // The leftmost pixel is the highest bit: x = 10 is in byte 1 of the row, under
                // 0x80 >> 2 = 0x20.
                const bool masked =
                    std::uint8_t(ico[mask + row * maskStride + x / 8]) & (0x80 >> (x % 8));
                // The mask must agree both ways: a pixel with an alpha of just 1 has to be
                // unmasked.
                if (!same || masked != (qAlpha(want) == 0)) {
                    ++mismatches;
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

} // namespace
