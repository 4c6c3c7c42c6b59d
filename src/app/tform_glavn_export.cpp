// The export and backup handlers.
#include "tform_glavn.h"

namespace velentor::app {

// Gives the workbook, chart picture and database copy handlers empty bodies: calling one returns
// at once, with no dialog shown and nothing written.
void TForm_Glavn::БАКЭксельClick() {}
void TForm_Glavn::ОАКЭксельClick() {}
void TForm_Glavn::ОАМЭксельClick() {}
void TForm_Glavn::СохрКартинБАКClick() {}
void TForm_Glavn::СохрКартинОАКClick() {}
void TForm_Glavn::СохрКартинОАМClick() {}
void TForm_Glavn::СохранитькопиюфайлаБДClick() {}
void TForm_Glavn::CopyFileWithProgressBar1(const QString&, const QString&) {}

} // namespace velentor::app
