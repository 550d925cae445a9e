// The Windows faces the windows ask for, and a FONTNAME that is not installed, are drawn in an
// installed Japanese face whose backslash is a backslash (not the yen sign the IPA faces draw).
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>

#include "shell/shell_fixture.h"
#include "worksheet/u_tabpage.h"

namespace {

// Whether the face draws "\" as a backslash: its ink runs from the upper left to the lower
// right. A yen sign's ink is centred from top to bottom.
bool draws_backslash(QFont font) {
    font.setPixelSize(60);
    QImage image(80, 80, QImage::Format_Grayscale8);
    image.fill(255);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("\\"));
    }
    // The mean column of the ink in the rows [from, to).
    const auto ink_column = [&](int from, int to) {
        double sum = 0, ink = 0;
        for (int y = from; y < to; ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const double dark = 255 - qGray(image.pixel(x, y));
                sum += dark * x;
                ink += dark;
            }
        }
        return ink > 0 ? sum / ink : -1.0;
    };
    const double top = ink_column(0, 35), bottom = ink_column(45, 80);
    return top >= 0 && bottom >= 0 && bottom - top > 8;
}

class fonts : public shell_test {};

TEST_F(fonts, the_test_tells_a_backslash_from_a_yen_sign) {
    EXPECT_TRUE(draws_backslash(QFont("DejaVu Sans")));
    EXPECT_FALSE(draws_backslash(QFont("IPAGothic")));  // its "\" is a yen sign
    EXPECT_FALSE(draws_backslash(QFont("IPAMincho")));
}

TEST_F(fonts, windows_faces_and_a_missing_fontname_draw_a_backslash) {
    reload_with({"FONTNAME=ありえない書体"});
    const u_tabpage* page = window->wf_get_tabpage();
    const struct {
        const char* what;
        QFont font;
    } cases[] = {
        {"the SQL editor", page->mle_sql->font()},
        {"the message log", page->mle_1->font()},
        {"MS UI Gothic", QFont("MS UI Gothic")},
        {"FONTNAME", QFont(window->wf_get_fontname())},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QFontInfo(c.font).family(), "VL Gothic") << c.what;
        const QFontMetrics metrics(c.font);  // fixed pitch, as the Windows faces
        EXPECT_EQ(metrics.horizontalAdvance('i'), metrics.horizontalAdvance('W')) << c.what;
        EXPECT_TRUE(draws_backslash(c.font)) << c.what;
    }
}

TEST_F(fonts, an_installed_fontname_is_drawn_in_itself) {
    reload_with({"FONTNAME=IPAexMincho"});
    EXPECT_EQ(QFontInfo(QFont(window->wf_get_fontname())).family(), "IPAexMincho");
}

}  // namespace
