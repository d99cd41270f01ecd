// Finding photos by their texts, letter case and accents ignored.

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "find/findtext.h"

namespace {

struct Texts
{
    const wchar_t* nom;
    const wchar_t* lieu;
    const wchar_t* date;
    const wchar_t* theme;
};

const Texts photos[] = {
    {L"Église Saint-Étienne", L"Caen", L"14 août 2023", L"Architecture"},
    {L"Coucher de soleil", L"Biarritz", L"15 AOÛT 2023", L"Mer"},
    {L"Œuvre d'art", L"Île de Ré", L"2 février 2021", L"Musée"},
    {L"Straße", L"München", L"März 2020", L"Ville"},
    {L"PHARE", L"Pointe du Raz", L"", L"mer"},
    // "é" written decomposed, as a Mac writes it.
    {L"Cafe\u0301 de Flore", L"Paris", L"1er mai", L"L’été"},
};

FindTexts catalogue()
{
    FindTexts texts;
    for (const Texts& p : photos)
        texts.add(p.nom, p.lieu, p.date, p.theme);
    return texts;
}

std::set<size_t> matching(const FindTexts& texts, const wchar_t* query)
{
    const std::wstring folded = foldForFind(query);
    std::set<size_t> found;
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts.matches(i, folded))
            found.insert(i);
    return found;
}

TEST(FindText, LabelsPlacesDatesAndThemesWithAccentsAndCase)
{
    const FindTexts texts = catalogue();
    const struct
    {
        const wchar_t* query;
        std::set<size_t> found;
    } cases[] = {
        {L"eglise", {0}},
        {L"ÉGLISE", {0}},
        {L"saint-etienne", {0}},
        {L"aout", {0, 1}},
        {L"AOÛT 2023", {0, 1}},
        {L"15 août", {1}},
        {L"ile de re", {2}},
        {L"ÎLE DE RÉ", {2}},
        {L"oeuvre", {2}},
        {L"Œuvre", {2}},
        {L"fevrier", {2}},
        {L"FÉVRIER 2021", {2}},
        {L"musee", {2}},
        {L"strasse", {3}},
        {L"STRASSE", {3}},
        {L"munchen", {3}},
        {L"marz", {3}},
        {L"mer", {1, 4}},
        {L"phare", {4}},
        {L"café", {5}},
        {L"cafe", {5}},
        {L"CAFÉ DE", {5}},
        {L"l'ete", {5}},
        {L"2023", {0, 1}},
        {L"20", {0, 1, 2, 3}},
        // A match never spans two fields.
        {L"caen14", {}},
        {L"etienne caen", {}},
        {L"zz", {}},
        {L"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matching(texts, c.query), c.found) << wxString(c.query).utf8_str();
}

TEST(FindText, NextAndPreviousGoRoundTheCatalogue)
{
    const FindTexts texts = catalogue();
    const std::wstring aout = foldForFind(L"Août");
    const struct
    {
        long from;
        int step;
        bool includeFrom;
        long found;
    } cases[] = {
        {-1, 1, true, 0},    // nothing shown: the first
        {-1, -1, true, 1},   // going back: the last
        {0, 1, true, 0},     // typing: the photo shown stays
        {0, 1, false, 1},    // Enter
        {1, 1, false, 0},    // round to the first
        {0, -1, false, 1},   // Shift-Enter, round to the last
        {3, 1, true, 0},     // from a photo that does not match
        {3, -1, true, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(texts.next(aout, c.from, c.step, c.includeFrom), c.found)
            << c.from << " " << c.step << " " << c.includeFrom;
    // The only match is found again from itself.
    EXPECT_EQ(texts.next(foldForFind(L"phare"), 4, 1, false), 4);
    EXPECT_EQ(texts.next(foldForFind(L"absent"), 0, 1, true), -1);
    EXPECT_EQ(texts.count(aout), 2u);
}

}
