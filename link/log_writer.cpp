/*
 * Defines TLogWriter's virtual destructor, which each derived sink's destructor calls.
 */
#include "link/log_writer.h"

TLogWriter::~TLogWriter() = default;
