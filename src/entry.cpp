/*
 * Generates the program's entry point, which creates MyApp and runs it.
 */
#include "main.h"

wxIMPLEMENT_APP(MyApp);
