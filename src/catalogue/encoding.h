#ifndef PHOTOVIEWER_CATALOGUE_ENCODING_H
#define PHOTOVIEWER_CATALOGUE_ENCODING_H

#include <expat.h>

// For XML_SetUnknownEncodingHandler: a document in an encoding expat does
// not know itself is read as the framework's XML module reads it, byte by
// byte, through the framework's converter for that encoding.
int XMLCALL readUnknownEncoding(void* data, const XML_Char* name, XML_Encoding* info);

#endif
