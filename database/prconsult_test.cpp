// Where consulted clauses were read: the name they were consulted by and
// the line their text begins on, past comments, blank lines and clauses of
// several lines; clauses made otherwise were read from no file.
#include "database/prconsult.h"

#include <cstdio>
#include <string>

#include "core/pralloc.h"
#include "core/pratom.h"
#include "tests/unit_support.h"

namespace {

void write_file(const char* name, const std::string& text) {
  FILE* f = fopen(name, "w");
  ASSERT_NE(f, nullptr);
  fputs(text.c_str(), f);
  fclose(f);
}

// The origins of the clauses of a predicate, as "file:line" in order.
std::string origins(const char* predicate) {
  std::string all;
  atom_entry* atom = find_atom(predicate);
  if (!atom) return "no predicate";
  for (clause_record* c = atom->definition.clauses; c; c = c->next) {
    clause_origin o = origin_of(c);
    all += (o.file ? std::string(o.file) : "-") + ":" + std::to_string(o.line) +
           " ";
  }
  return all;
}

TEST(Consult, ClausesKeepTheFileAndLineTheyWereReadFrom) {
  write_file("origin_one.pl",
             "/* two lines\n   of comment */\n"
             "(origin_a 1)\n"
             "\n"
             "(origin_a 2) (origin_b x)\n"
             "((origin_b Y)\n"
             "   (origin_a Y))\n"
             "   /* after */ (origin_a 3)\n");
  write_file("origin_two.pl", "\n\n(origin_a 4)\n");
  std::string shown = console_of([] {
    EXPECT_TRUE(consult_file("origin_one.pl", HEAP_ZONE, false));
    EXPECT_TRUE(consult_file("origin_two.pl", HEAP_ZONE, false));
    // Consulted again, the same name is one entry of the table.
    EXPECT_TRUE(consult_file("origin_two.pl", HEAP_ZONE, false));
  });
  EXPECT_EQ(shown, "");
  EXPECT_EQ(origins("origin_a"),
            "origin_one.pl:3 origin_one.pl:5 origin_one.pl:8 origin_two.pl:3 "
            "origin_two.pl:3 ");
  EXPECT_EQ(origins("origin_b"), "origin_one.pl:5 origin_one.pl:6 ");
  EXPECT_EQ(origin_of(find_atom("origin_a")->definition.clauses).file,
            origin_of(find_atom("origin_b")->definition.clauses).file);
}

TEST(Consult, ClausesNotReadFromAFileHaveNoOrigin) {
  atom_entry* predicate = nullptr;
  NODEPTR head = read_text("(origin_c 1)", HEAP_ZONE);
  clause_record* made = make_clause(head, NilNode, 0, HEAP_ZONE, &predicate);
  ASSERT_NE(made, nullptr);
  clause_record* temporary = make_clause(read_text("(origin_c 2)", TEMP_ZONE),
                                         NilNode, 0, TEMP_ZONE, &predicate);
  ASSERT_NE(temporary, nullptr);
  for (const clause_record* c : {made, temporary, NilClause}) {
    clause_origin o = origin_of(c);
    EXPECT_EQ(o.file, nullptr);
    EXPECT_EQ(o.line, 0);
  }
}

}  // namespace
