// The configuration document end to end: confdoc_dump loads real files
// (includes relative to the working directory, macros from the environment)
// and prints the tree; the document's diagnostics reach standard error.
#include <stdlib.h>

#include <string>
#include <vector>

#include "e2e/harness.h"

namespace {

class ConfdocDumpTest : public e2e::Test {
 protected:
  // Runs confdoc_dump with args in dir(), with E2E_HOME set.
  e2e::CommandResult Run(const std::vector<std::string>& args, int uid = -1) {
    // The working directory is dir(), so relative IncludeFile names and the file argument resolve
    // inside it. E2E_HOME is set and E2E_NOT_SET removed so that the macro results are fixed. The
    // same number is used as uid and gid.
    e2e::ProcessOptions options;
    options.argv = {e2e::ProgramPath("confdoc_dump")};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.cwd = dir().path();
    options.env["E2E_HOME"] = "/home/e2e";
    options.unset_env = {"E2E_NOT_SET"};
    options.uid = uid;
    options.gid = uid;
    return e2e::RunCommand(options);
  }

  // The text with the directory's real path replaced by "DIR".
  std::string Normalize(std::string text) const {
    // The expected messages carry the resolved path, which can differ from dir().path() when the
    // temporary directory lies under a symlink. Without a resolved path the plain one is used, and
    // realpath's buffer is freed.
    char* real = realpath(dir().path().c_str(), nullptr);
    std::string prefix = real ? real : dir().path();
    free(real);
    // The loop ends because the absolute prefix starts with '/' and so can never occur inside
    // "DIR".
    for (std::string::size_type at; (at = text.find(prefix)) != std::string::npos;) {
      text.replace(at, prefix.size(), "DIR");
    }
    return text;
  }
};

TEST_F(ConfdocDumpTest, LoadsSectionsMacrosAndIncludes) {
  // main.conf covers comments, ${Base} and environment macros, a ":-" default, both quote kinds, a
  // section, a trailing ";" comment, a backslash continuation, and an IncludeFile naming main.conf
  // itself. more.conf in turn includes itself.
  dir().Write("main.conf",
              "# Test configuration\n"
              "Base /srv\n"
              "Path = ${Base}/data\n"
              "Home \"${E2E_HOME}\" 'single ; quoted'\n"
              "Greeting ${E2E_NOT_SET:-\"hello world\"}\n"
              "<Pinger 127.0.0.2>\n"
              "  name \"first one\"  ; comment\n"
              "  <Temperature>\n"
              "    max 40 \\\n"
              "        min=10\n"
              "  </Temperature>\n"
              "</Pinger>\n"
              "IncludeFile extra/more.conf main.conf\n");
  dir().Write("extra/more.conf",
              "Extra ${Path}\n"
              "IncludeFile extra/more.conf\n");
  const std::string tree =
      "Base \"/srv\" @DIR/main.conf:2\n"
      "Path \"/srv/data\" @DIR/main.conf:3\n"
      "Home \"/home/e2e\" \"single ; quoted\" @DIR/main.conf:4\n"
      "Greeting \"hello world\" @DIR/main.conf:5\n"
      "Pinger \"127.0.0.2\" @DIR/main.conf:6\n"
      "  name \"first one\" @DIR/main.conf:7\n"
      "  Temperature @DIR/main.conf:8\n"
      "    max \"40\" \"min\" \"10\" @DIR/main.conf:10\n"
      "IncludeFile \"extra/more.conf\" \"main.conf\" @DIR/main.conf:13\n"
      "Extra \"/srv/data\" @DIR/extra/more.conf:1\n"
      "IncludeFile \"extra/more.conf\" @DIR/extra/more.conf:2\n";

  // The same tree every time; the required options decide the result.
  static const struct {
    std::vector<std::string> flags;
    int exit_code;
    const char* err;
  } cases[] = {
      {{}, 0, ""},
      {{"-r", "max", "-r", "Extra"}, 0, ""},  // inside a section, in an included file
      {{"-r", "Script_name"}, 1, "CONFDOC: required option 'Script_name' not specified\n"},
      {{"-r", "EXTRA"}, 1, "CONFDOC: required option 'EXTRA' not specified\n"},
      {{"-i", "-r", "EXTRA"}, 0, ""},
  };
  // "-r" makes an option required, and "max" inside the section and "Extra" in the included file
  // both count. "EXTRA" is found only with "-i", so the match is case-sensitive by default.
  for (const auto& c : cases) {
    std::vector<std::string> args = c.flags;
    args.push_back("main.conf");
    e2e::CommandResult result = Run(args);
    std::string label = result.command;
    EXPECT_EQ(result.exit_code, c.exit_code) << result.Describe();
    EXPECT_EQ(result.err, c.err) << label;
    // The whole tree is printed even when a required option is missing. Only the trailing
    // setContent value, 0 on success and -1 on failure, differs.
    EXPECT_EQ(Normalize(result.out),
              tree + "setContent: " + (c.exit_code == 0 ? "0" : "-1") + "\n")
        << label;
  }
}

TEST_F(ConfdocDumpTest, ReportsFailuresWithFileAndLine) {
  static const struct {
    const char* file;  // written with content unless content is null
    const char* content;
    int exit_code;
    const char* err;  // DIR stands for the directory's real path
  } cases[] = {
      {"unclosed.conf", "a 1\n\n<Pinger 10.0.0.5>\nb 2\n", 1,
       "CONFDOC: file 'DIR/unclosed.conf', line 3: unclosed tag Pinger\n"},
      {"100%s%d.conf", "<Pinger 10.0.0.5>\n", 1,
       "CONFDOC: file 'DIR/100%s%d.conf', line 1: unclosed tag Pinger\n"},
      {"close.conf", "a 1\n</Pinger>\n", 1,
       "CONFDOC: file 'DIR/close.conf', line 2: not matched closing tag </Pinger>\n"},
      {"macro.conf", "a 1\nx ${E2E_NOT_SET}\n", 1,
       "CONFDOC: file 'DIR/macro.conf', line 2: substitution not found and default value not "
       "given\n"},
      {"include.conf", "IncludeFile missing.conf\n", 1,
       "CONFDOC: file 'DIR/include.conf', line 1: missing.conf: No such file or directory\n"},
      {"quote.conf", "a 'open\n", 1, "CONFDOC: file 'DIR/quote.conf', line 1: unterminated quote\n"},
      {"continued.conf", "a 1\nb ${E2E_NOT_SET} \\\n", 2, ""},
      {"nosuch.conf", nullptr, 1,
       "CONFDOC: realpath(nosuch.conf) failed: No such file or directory\n"},
  };
  // All cases share one directory, and the nosuch.conf case writes no file, so realpath fails for
  // it. The "%" name must appear literally in the message.
  for (const auto& c : cases) {
    if (c.content) dir().Write(c.file, c.content);
    e2e::CommandResult result = Run({c.file});
    EXPECT_EQ(result.exit_code, c.exit_code) << result.Describe();
    EXPECT_EQ(Normalize(result.err), c.err) << c.file;
    // Exit code 2 (the continued.conf case) goes with setContent 1 and every other case with -1.
    // Only the tail is compared, and std::min guards output shorter than that tail.
    std::string last = "setContent: " + std::string(c.exit_code == 2 ? "1" : "-1") + "\n";
    EXPECT_EQ(result.out.substr(result.out.size() - std::min(result.out.size(), last.size())),
              last)
        << c.file << ": " << result.out;
  }
}

TEST_F(ConfdocDumpTest, UnreadableFileIsReportedWithItsRealPath) {
  // The file is readable only by its owner; running as uid and gid 65534 makes the open fail with
  // "Permission denied", reported with the real path.
  dir().Write("secret.conf", "a 1\n", 0600);
  e2e::CommandResult result = Run({"secret.conf"}, 65534);
  EXPECT_EQ(result.exit_code, 1) << result.Describe();
  EXPECT_EQ(Normalize(result.err), "CONFDOC: failed to open file 'DIR/secret.conf': Permission denied\n");
}

}  // namespace
