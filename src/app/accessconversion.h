#pragma once

// Turning a family's Microsoft Access database into a Velentor database from the window. The reading itself runs in
// a `velentor-db import` child process, so a damaged Access file that upsets the reader cannot take the window down;
// the window asks the passwords, shows the child's progress and report, and puts the result in place. What the child
// says is read in accesschild.h; the conversion's files in the data folder are named and placed in accessfolder.h.

#include "accesschild.h"
#include "accessfolder.h"

#include <QString>

class QWidget;

namespace velentor::app {

class DialogService;
class PasswordSetting;

// True when the file's first page names the Access engine ("Standard Jet DB" or "Standard ACE DB" at byte 4).
bool isAccessFile(const QString& path);

// DB_Velentor.mdb in the data folder is an Access file: says so and offers to convert it. On yes the Access file is
// kept beside it under another name («DB_Velentor (Access).mdb») and the converted database takes its place in one
// rename. An Access file that holds none of the program's tables is said to be such, with the tables it holds,
// before anything is converted; the user may go on. True when the converted database is in place and the password
// setting gives its password for this session; false when the user declined or cancelled or it failed (the user has
// been told), with the folder as it was.
bool offerAccessConversion(const QString& dataFolder, QWidget* window, DialogService& dialogs,
                           PasswordSetting& password);

// The first start in a folder without a database: asks for an Access file in a file dialog and converts it into
// DB_Velentor.mdb in the data folder. The chosen file is only read. Returns as offerAccessConversion.
bool convertChosenAccessFile(const QString& dataFolder, QWidget* window, DialogService& dialogs,
                             PasswordSetting& password);

} // namespace velentor::app
