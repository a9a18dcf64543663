#include "app/design/SymbolRegistry.h"

#include "app/design/BrandPalette.h"

#include <QFontDatabase>
#include <QHash>

#include <QPainter>
#include <QPixmap>
#include <utility>

#include <cmath>

namespace orv::SymbolRegistry {

namespace {

constexpr char kFontResource[] = ":/orvane/fonts/MaterialIcons-Regular.ttf";

// SF Symbol name -> Material Icons code points (the icon's Material name in the comment).
const QHash<QString, SymbolGlyph>& table() {
  // Symbol names are ASCII.
  static const QHash<QString, SymbolGlyph> glyphs = [] {
    const std::pair<const char*, SymbolGlyph> entries[] = {
        {"app.badge.checkmark.fill", {0xEF40 /* app_registration */}},
        {"app.connected.to.app.below.fill", {0xE335 /* device_hub */}},
        {"archivebox.fill", {0xE149 /* archive */}},
        {"arrow.clockwise", {0xE5D5 /* refresh */}},
        {"arrow.counterclockwise", {0xE042 /* replay */}},
        {"arrow.counterclockwise.circle", {0xE8B3 /* restore */}},
        {"arrow.counterclockwise.circle.fill", {0xE8B3 /* restore */}},
        {"arrow.down.app.fill", {0xE884 /* get_app */}},
        {"arrow.down.circle.fill", {0xF181 /* arrow_circle_down */}},
        {"arrow.forward.circle", {0xEAAA /* arrow_circle_right */}},
        {"arrow.right", {0xE5C8 /* arrow_forward */}},
        {"arrow.right.circle", {0xEAAA /* arrow_circle_right */}},
        {"arrow.right.circle.fill", {0xEAAA /* arrow_circle_right */}},
        {"arrow.triangle.2.circlepath", {0xE627 /* sync */}},
        {"arrow.triangle.2.circlepath.circle", {0xE2E7 /* change_circle */}},
        {"arrow.up.forward.app", {0xE89D /* open_in_browser */}},
        {"arrow.up.right.square", {0xE89E /* open_in_new */}},
        {"bolt.horizontal.fill", {0xEA0B /* bolt */}},
        {"books.vertical.fill", {0xE02F /* library_books */}},
        {"brain.head.profile", {0xEA4A /* psychology */}},
        {"bubble.left.and.bubble.right.fill", {0xE0BF /* forum */}},
        {"calendar", {0xE935 /* calendar_today */}},
        {"calendar.badge.clock", {0xE742 /* edit_calendar */}},
        {"chart.bar.xaxis", {0xE26B /* bar_chart */}},
        {"chart.xyaxis.line", {0xE6E1 /* show_chart */}},
        {"checklist", {0xE6B1 /* checklist */}},
        {"checkmark", {0xE5CA /* check */}},
        {"checkmark.circle", {0xE92D /* check_circle_outline */}},
        {"checkmark.circle.fill", {0xE86C /* check_circle */}},
        {"checkmark.seal", {0xEF76 /* verified */}},
        {"checkmark.seal.fill", {0xEF76 /* verified */}},
        {"checkmark.shield", {0xE8E8 /* verified_user */}},
        {"checkmark.shield.fill", {0xF013 /* gpp_good */}},
        {"chevron.down", {0xE5CF /* expand_more */}},
        {"chevron.left.forwardslash.chevron.right", {0xE86F /* code */}},
        {"chevron.right", {0xE5CC /* chevron_right */}},
        {"clock.badge.exclamationmark", {0xF1BB /* pending_actions */}},
        {"clock.fill", {0xE8B5 /* schedule */}},
        {"cloud.fill", {0xE2BD /* cloud */}},
        {"cursorarrow.motionlines", {0xE762 /* ads_click */}},
        {"desktopcomputer", {0xE30B /* desktop_mac */}},
        {"diamond.fill", {0xEAD5 /* diamond */}},
        {"doc.on.doc", {0xE14D /* content_copy */}},
        {"doc.on.doc.fill", {0xE14D /* content_copy */}},
        {"doc.plaintext", {0xEF42 /* article */}},
        {"doc.text.fill", {0xE873 /* description */}},
        {"doc.text.magnifyingglass", {0xE880 /* find_in_page */}},
        {"ellipsis.circle", {0xEF64 /* pending */}},
        {"envelope", {0xE0BE /* email */}},
        {"envelope.fill", {0xE0BE /* email */}},
        {"exclamationmark.octagon.fill", {0xE160 /* report */}},
        {"exclamationmark.shield", {0xF014 /* gpp_maybe */}},
        {"exclamationmark.shield.fill", {0xF014 /* gpp_maybe */}},
        {"exclamationmark.triangle", {0xF083 /* warning_amber */}},
        {"exclamationmark.triangle.fill", {0xE002 /* warning */}},
        {"externaldrive.fill", {0xE1DB /* storage */}},
        {"eye.fill", {0xE8F4 /* visibility */}},
        {"eye.slash", {0xE8F5 /* visibility_off */}},
        {"eye.slash.fill", {0xE8F5 /* visibility_off */}},
        {"flame.fill", {0xEF55 /* local_fire_department */}},
        {"folder.badge.gearshape", {0xF1C7 /* snippet_folder */}},
        {"folder.fill.badge.gearshape", {0xF1C7 /* snippet_folder */}},
        {"gearshape", {0xE8B8 /* settings */}},
        {"globe", {0xE894 /* language */}},
        {"hammer.fill", {0xEA59 /* hardware */}},
        {"hand.raised.fill", {0xE764 /* back_hand */}},
        {"hourglass", {0xE88B /* hourglass_empty */}},
        {"house.fill", {0xE88A /* home */}},
        {"info.circle", {0xE88F /* info_outline */}},
        {"info.circle.fill", {0xE88E /* info */}},
        {"key", {0xE73C /* key */}},
        {"key.fill", {0xE0DA /* vpn_key */}},
        {"key.horizontal.fill", {0xE0DA /* vpn_key */}},
        {"key.shield.fill", {0xE9E0 /* shield */, 0xE73C /* key */}},
        {"key.slash", {0xEB84 /* key_off */}},
        {"key.slash.fill", {0xEB84 /* key_off */}},
        {"lifepreserver", {0xEF73 /* support */}},
        {"line.3.horizontal.decrease.circle.fill", {0xE152 /* filter_list */}},
        {"link", {0xE157 /* link */}},
        {"list.bullet.rectangle", {0xE0EE /* list_alt */}},
        {"lock.fill", {0xE897 /* lock */}},
        {"lock.laptopcomputer", {0xE320 /* laptop_mac */, 0xE897 /* lock */}},
        {"lock.open.fill", {0xE898 /* lock_open */}},
        {"lock.shield", {0xE9E0 /* shield */, 0xE897 /* lock */}},
        {"lock.shield.fill", {0xE9E0 /* shield */, 0xE897 /* lock */}},
        {"lock.square.stack.fill", {0xE63F /* enhanced_encryption */}},
        {"lock.trianglebadge.exclamationmark.fill", {0xE641 /* no_encryption */}},
        {"minus.circle", {0xE15D /* remove_circle_outline */}},
        {"network", {0xEB2F /* lan */}},
        {"network.slash", {0xE648 /* wifi_off */}},
        {"number", {0xE9EF /* tag */}},
        {"paperplane.fill", {0xE163 /* send */}},
        {"pawprint.fill", {0xE91D /* pets */}},
        {"person.2.wave.2.fill", {0xF233 /* groups */}},
        {"person.badge.key.fill", {0xEF3D /* admin_panel_settings */}},
        {"person.crop.circle.badge.checkmark", {0xE174 /* how_to_reg */}},
        {"person.crop.circle.badge.key", {0xF02E /* manage_accounts */}},
        {"play.fill", {0xE037 /* play_arrow */}},
        {"plus", {0xE145 /* add */}},
        {"plus.app.fill", {0xE146 /* add_box */}},
        {"plus.circle.fill", {0xE147 /* add_circle */}},
        {"point.3.connected.trianglepath.dotted", {0xE9F4 /* hub */}},
        {"power", {0xE8AC /* power_settings_new */}},
        {"questionmark.app", {0xF1C0 /* help_center */}},
        {"questionmark.circle.fill", {0xE887 /* help */}},
        {"rectangle.on.rectangle.fill", {0xE53B /* layers */}},
        {"safari", {0xE87A /* explore */}},
        {"server.rack", {0xE875 /* dns */}},
        {"shield.lefthalf.filled", {0xE32A /* security */}},
        {"shippingbox.fill", {0xE1A1 /* inventory_2 */}},
        {"slider.horizontal.3", {0xE429 /* tune */}},
        {"sparkles", {0xE65F /* auto_awesome */}},
        {"sparkles.rectangle.stack.fill", {0xE661 /* auto_awesome_motion */}},
        {"square.and.arrow.up", {0xE6B8 /* ios_share */}},
        {"square.grid.2x2.fill", {0xE9B0 /* grid_view */}},
        {"square.on.square", {0xE3E0 /* filter_none */}},
        {"stethoscope", {0xF109 /* medical_services */}},
        {"stop.circle", {0xEF71 /* stop_circle */}},
        {"tablecells.fill", {0xE265 /* table_chart */}},
        {"terminal", {0xEB8E /* terminal */}},
        {"terminal.fill", {0xEB8E /* terminal */}},
        {"text.alignleft", {0xE236 /* format_align_left */}},
        {"touchid", {0xE90D /* fingerprint */}},
        {"trafficlight", {0xE565 /* traffic */}},
        {"trash.slash.fill", {0xE92B /* delete_forever */}},
        {"triangle.fill", {0xE86B /* change_history */}},
        {"waveform.and.mic", {0xE8C8 /* settings_voice */}},
        {"waveform.path.ecg", {0xEAA2 /* monitor_heart */}},
        {"wand.and.stars", {0xE663 /* auto_fix_high */}},
        {"wifi.exclamationmark", {0xF063 /* signal_wifi_bad */}},
        {"wrench.adjustable.fill", {0xE869 /* build */}},
        {"wrench.and.screwdriver.fill", {0xF10B /* handyman */}},
        {"xmark", {0xE5CD /* close */}},
        {"xmark.circle", {0xE888 /* highlight_off */}},
        {"xmark.circle.fill", {0xE5C9 /* cancel */}},
        {"xmark.seal.fill", {0xF012 /* gpp_bad */}},
    };
    QHash<QString, SymbolGlyph> byName;
    for (const auto& [name, symbol] : entries) byName.insert(QLatin1String(name), symbol);
    return byName;
  }();
  return glyphs;
}

QString fontFamily() {
  static const QString family = [] {
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kFontResource));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.first();
  }();
  return family;
}

QString text(char32_t codePoint) { return QString::fromUcs4(&codePoint, 1); }

}  // namespace

std::optional<SymbolGlyph> lookup(QStringView name) {
  const auto found = table().constFind(name.toString());
  if (found == table().constEnd()) return std::nullopt;
  return *found;
}

SymbolGlyph fallback() { return {0xE836 /* radio_button_unchecked */}; }

SymbolGlyph glyph(QStringView name) { return lookup(name).value_or(fallback()); }

QStringList names() {
  QStringList all = table().keys();
  all.sort();
  return all;
}

qreal glyphPixelSize(qreal pointSize) { return std::round(pointSize * 1.3); }

QFont font(qreal pixelSize) {
  QFont result(fontFamily());
  result.setPixelSize(qMax(1, qRound(pixelSize)));
  result.setStyleStrategy(QFont::NoFontMerging);
  return result;
}

void draw(QPainter& painter, const QRectF& rect, QStringView name, qreal pixelSize, const QColor& primary,
          const std::optional<QColor>& secondary) {
  const SymbolGlyph symbol = glyph(name);
  painter.save();
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(font(pixelSize));
  if (symbol.emblem == 0) {
    painter.setPen(primary);
    painter.drawText(rect, Qt::AlignCenter, text(symbol.base));
  } else {
    // The sign is the symbol's primary layer and its container the secondary one.
    painter.setPen(secondary.value_or(withOpacity(primary, 0.4)));
    painter.drawText(rect, Qt::AlignCenter, text(symbol.base));
    // The sign sits in the upper middle of its container, as on a shield.
    painter.setFont(font(pixelSize * 0.46));
    painter.setPen(primary);
    painter.drawText(rect.translated(0, -pixelSize * 0.04), Qt::AlignCenter, text(symbol.emblem));
  }
  painter.restore();
}

QIcon icon(QStringView name, int size, const QColor& tint) {
  // Drawn at twice the size, so it stays sharp on high-density screens.
  QPixmap pixmap(size * 2, size * 2);
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  draw(painter, QRectF(0, 0, size, size), name, size, tint);
  painter.end();
  return QIcon(pixmap);
}

}  // namespace orv::SymbolRegistry
