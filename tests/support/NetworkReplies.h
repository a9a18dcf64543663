#pragma once

#include <QCoreApplication>
#include <QNetworkReply>

namespace orv::test {

// Whether no network reply of the application's managers is still open. A reply goes only after the
// work that awaited it has read it and moved on to its next step, so a test that started requests can
// wait for this before its fixture goes.
inline bool noNetworkReplyOpen() { return QCoreApplication::instance()->findChildren<QNetworkReply*>().isEmpty(); }

}  // namespace orv::test
