#include "app/design/BrandPalette.h"
#include "app/design/LabelButton.h"
#include "app/design/SectionHeader.h"
#include "app/design/StyledLabel.h"
#include "app/design/TextStyle.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>

#include <functional>
#include <memory>

namespace orv {
namespace {

using namespace Qt::StringLiterals;

// Texts from the broker are shown as they are: markup in them is drawn as its characters, and an image
// it names is never loaded.
TEST(StyledLabel, ShowsMarkupAsItsCharacters) {
  test::TemporaryFolder folder;
  const QString picture = QString::fromStdString((folder / "picture.png").string());
  QImage large(200, 200, QImage::Format_ARGB32);
  large.fill(Qt::red);
  ASSERT_TRUE(large.save(picture));
  const QString image = u"<img src=\"%1\">"_s.arg(picture);

  // Read as markup, the same text would load the picture: the check below can tell the two apart.
  QLabel richText(image);
  richText.setTextFormat(Qt::RichText);
  ASSERT_GE(richText.sizeHint().height(), 200);

  // Each component's label holding `text`, with the widget that owns it.
  const struct {
    const char* component;
    std::function<std::pair<std::unique_ptr<QWidget>, QLabel*>(const QString&)> make;
  } components[] = {
      {"styledLabel",
       [](const QString& text) {
         std::unique_ptr<QWidget> owner(styledLabel(text, textFont(TextStyle::body), BrandPalette::textPrimary));
         auto* label = static_cast<QLabel*>(owner.get());
         return std::pair(std::move(owner), label);
       }},
      {"SectionHeader title",
       [](const QString& text) {
         auto owner = std::make_unique<SectionHeader>(text);
         QLabel* label = owner->findChild<QLabel*>(u"title"_s);
         return std::pair<std::unique_ptr<QWidget>, QLabel*>(std::move(owner), label);
       }},
      {"SectionHeader subtitle",
       [](const QString& text) {
         auto owner = std::make_unique<SectionHeader>(u"Service"_s, SectionHeaderOptions{.subtitle = text});
         QLabel* label = owner->findChild<QLabel*>(u"subtitle"_s);
         return std::pair<std::unique_ptr<QWidget>, QLabel*>(std::move(owner), label);
       }},
      {"LabelButton",
       [](const QString& text) {
         auto owner = std::make_unique<LabelButton>(text);
         QLabel* label = owner->findChild<QLabel*>(u"text"_s);
         return std::pair<std::unique_ptr<QWidget>, QLabel*>(std::move(owner), label);
       }},
  };
  for (const auto& component : components) {
    for (const QString& text : {u"<b>x</b>"_s, image}) {
      SCOPED_TRACE(testing::Message() << component.component << ": " << text.toStdString());
      const auto [owner, label] = component.make(text);
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->textFormat(), Qt::PlainText);
      EXPECT_EQ(label->text(), text);
      // Laid out as the plain text it is: the tags take their room, and no picture is loaded.
      QLabel plain;
      plain.setTextFormat(Qt::PlainText);
      plain.setFont(label->font());
      plain.setWordWrap(label->wordWrap());
      plain.setText(text);
      EXPECT_EQ(label->sizeHint(), plain.sizeHint());
      EXPECT_LT(label->sizeHint().height(), 200);
    }
  }
}

}  // namespace
}  // namespace orv
