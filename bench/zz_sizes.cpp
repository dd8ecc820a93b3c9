/*
 * Prints, on a single line, the sizeof of the value, dictionary, array, text, item and hash types,
 * so that a change in their memory footprint shows up.
 */
#include "model/ControllerItem.h"
#include "platform/text/AttributedString.h"
#include <cstdio>
using namespace ziv;
int main(){
 std::printf("Value %zu Entry %zu Dictionary %zu Array %zu AttributedString %zu Item %zu OutlineItem %zu StyledItem %zu CloneItem %zu AttributedItem %zu ControllerItem %zu QHash %zu\n",
 sizeof(Value), sizeof(Dictionary::Entry), sizeof(Dictionary), sizeof(Array), sizeof(AttributedString), sizeof(Item), sizeof(OutlineItem), sizeof(StyledItem), sizeof(CloneItem), sizeof(AttributedItem), sizeof(ControllerItem), sizeof(QHash<QString,qsizetype>));
}
