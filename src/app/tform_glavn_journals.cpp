// The journal handlers: reminders pass, medications, doctor visits, neoplasms.
#include "tform_glavn.h"

namespace velentor::app {

void TForm_Glavn::RemindersPass() {}
void TForm_Glavn::ButtonВвестиClick() {}
void TForm_Glavn::Button3Click() {}
void TForm_Glavn::ButtonВвестиПохВрачClick() {}
void TForm_Glavn::ButtonНайтиПохВрачClick() {}
void TForm_Glavn::ВвестиНОClick() {}
void TForm_Glavn::НайтиНОClick() {}

} // namespace velentor::app
