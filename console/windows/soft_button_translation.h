#pragma once
// The language pass over a soft button's faces after a setter wrote them: while a language table
// is loaded, the legends are looked up in it. Bank buttons look their two lines up joined first,
// split a joined translation at its first blank and show their legends in upper case.
class SoftButton;

void translate_button_faces(SoftButton& button);
void translate_encoder_faces(SoftButton& button);
