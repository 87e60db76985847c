#pragma once
// The window's side of the output queue: turning an element into a change of its
// control. Everything here runs on the window's thread.
#include <functional>

#include <QString>

#include "config/window/out_array.h"

// Applies one element by its kind. A text that cannot be converted (a number, a
// colour, a grid cell outside the grid) throws; DrainOutQueue drops that element.
void ApplyOutElement(uint8_t Kind, TOutElement& Element);

void ApplyMemoLine(const TMemoOut& E);
void ApplyControlValue(QObject* Control, const QString& Text);
void ApplyComponentState(QObject* Component, const QString& Text);
void ApplyFullListItem(const TFullListOut& E);
void ApplyStatusText(const TStatusOut& E);
void ApplyControlColor(QObject* Control, const QString& ColorText);
void ApplyGridCell(const TOutStringGrid& E);

// Takes out and applies every pending element, in order, each before the next is
// taken; an element whose applier throws is dropped and the drain goes on. A call
// made while a drain is already running on this thread (from inside a click
// handler or a message box) returns at once. Returns the number of elements taken.
int DrainOutQueue(TOutArray& Queue);

// Shows a kind 9 message; by default a modal information box over the active
// window. Tests replace it; an empty function restores the default.
void SetOutMessageBox(std::function<void(const QString&)> Show);
