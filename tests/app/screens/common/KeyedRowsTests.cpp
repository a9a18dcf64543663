// Rows kept by id: kept and updated, made when new (or later, for a long list), retired when gone.
#include "app/screens/common/KeyedRows.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace orv {
namespace {

class IdRow : public QWidget {
 public:
  explicit IdRow(std::string id, QWidget* parent) : QWidget(parent), id_(std::move(id)) {}
  const std::string& id() const { return id_; }
  int updates = 0;

 private:
  std::string id_;
};

using Ids = std::vector<std::string>;

// The ids of `rows` in order, "-" for a row not made.
Ids idsOf(const std::vector<IdRow*>& rows) {
  Ids ids;
  for (const IdRow* row : rows) ids.push_back(row ? row->id() : "-");
  return ids;
}

TEST(KeyedRows, KeepsRowsByIdInTheItemsOrderAndRetiresTheOthers) {
  struct Case {
    const char* name;
    Ids before;
    Ids after;
    // Whether an item without a row gets one now or is left for later.
    bool makeNow;
    Ids placed;
  };
  const Case cases[] = {
      {"one goes", {"a", "b", "c"}, {"a", "c"}, true, {"a", "c"}},
      {"order turns", {"a", "b"}, {"b", "a"}, true, {"b", "a"}},
      {"all go", {"a"}, {}, true, {}},
      {"new ones made", {"a"}, {"x", "a"}, true, {"x", "a"}},
      {"new ones left for later", {"a"}, {"x", "a", "y"}, false, {"-", "a", "-"}},
  };
  for (const Case& c : cases) {
    QWidget parent;
    std::vector<IdRow*> rows;
    for (const std::string& id : c.before) rows.push_back(new IdRow(id, &parent));
    const std::vector<IdRow*> first = rows;
    keepKeyedRows(
        rows, c.after.size(), [&](size_t index) { return c.after[index]; },
        [&](size_t index) { return c.makeNow ? new IdRow(c.after[index], &parent) : nullptr; },
        [](IdRow& row, size_t) { ++row.updates; });
    EXPECT_EQ(idsOf(rows), c.placed) << c.name;
    for (IdRow* row : first) {
      const bool listed = std::find(rows.begin(), rows.end(), row) != rows.end();
      EXPECT_EQ(row->updates, listed ? 1 : 0) << c.name << " " << row->id();
      // A retired row leaves its parent at once and goes on a later pass.
      EXPECT_EQ(row->parent() == &parent, listed) << c.name << " " << row->id();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST(KeyedRows, PlacesEveryRowInTheLayoutInTheItemsOrder) {
  QWidget parent;
  auto* layout = new QVBoxLayout(&parent);
  std::vector<IdRow*> rows;
  const auto place = [&](const Ids& ids) {
    placeKeyedRows(
        rows, *layout, ids.size(), [&](size_t index) { return ids[index]; },
        [&](size_t index) { return new IdRow(ids[index], &parent); }, [](IdRow&, size_t) {});
  };
  place({"a", "b", "c"});
  IdRow* b = rows[1];
  place({"c", "b"});
  EXPECT_EQ(rows[1], b);
  ASSERT_EQ(layout->count(), 2);
  EXPECT_EQ(layout->itemAt(0)->widget(), rows[0]);
  EXPECT_EQ(layout->itemAt(1)->widget(), b);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace orv
