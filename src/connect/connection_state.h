#pragma once
// The connection state of the program, which the main window's title carries: it ends in
// " - 未接続" while no database is connected. The main window's wf_is_connect and
// wf_disconnect forward here. Also the question before uncommitted work is rolled back.

#include <QString>

class QWidget;

// The product name + " - 未接続".
QString not_connected_title();

// False when the last three characters of the main window's title are "未接続".
bool wf_is_connect(const QWidget* main_window);

// When connected: asks "切断します。" / "よろしいですか？"; on Yes disconnects the session (open
// changes are rolled back) and marks the title as not connected.
void wf_disconnect(QWidget* main_window);

// From now on a lost connection of the session marks the main window's title as not connected.
void follow_connection_loss(QWidget* main_window);

// Before a step that rolls back what the session has not committed (a reconnect, closing the
// program): true when nothing waits, else asks, with `title`, whether the changes may go.
bool uncommitted_work_may_be_rolled_back(const QString& title);
