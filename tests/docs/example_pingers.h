// The pingers of the reference's status page examples (docs/status-page.md, "The example
// pingers"), brought into their states with a hand-driven clock, and the page writer set
// up as the examples say.
#ifndef KORVELIN_TESTS_DOCS_EXAMPLE_PINGERS_H
#define KORVELIN_TESTS_DOCS_EXAMPLE_PINGERS_H

#include <string>
#include <vector>

#include "htmler.h"
#include "pinger.h"
#include "pinger_test_support.h"

// Three pingers 20 seconds after start-up (the wall clock then reads 2023-11-14
// 22:13:40 UTC): "Boiler room" Live, "Pump house" Warning, "Gate" never heard of.
// Sets TZ to UTC, so that the page's dates read as the reference shows them.
class ExamplePingers {
public:
    ExamplePingers();

    ScopedPingerSeams seams;
    std::vector<PINGER> pingers;
};

// The page writer of the examples: Html_encoding utf-8, Update_web_page_period 5,
// template and page at the given paths.
void ConfigureExampleHtmler(HTMLER& htmler, const std::string& tplFile, const std::string& pageFile);

// Makes localtime() read UTC.
void UseUtc();

#endif  // KORVELIN_TESTS_DOCS_EXAMPLE_PINGERS_H
