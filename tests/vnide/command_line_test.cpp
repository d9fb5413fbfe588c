#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "form_text_file.h"
#include "name_suggestion.h"
#include "rtl/SysUtils.h"
#include "sqlite_fixture.h"
#include "support/registry_store.h"
#include "support/temp_dir.h"
#include "vnide_process.h"
#include "support/run_program.h"

using namespace vn_test;

namespace {

class VnideCommandLine : public ::testing::Test {
 protected:
  void SetUp() override { WriteVarnelStore(Dir.File("registry.reg"), RegQuoted(Dir.Path().string())); }
  TTempDir Dir;
  TScopedEnv Registry{"VNIDE_REGISTRY", Dir.File("registry.reg")};
};

std::size_t LineCount(const std::string& Text) { return static_cast<std::size_t>(std::count(Text.begin(), Text.end(), '\n')); }

TEST_F(VnideCommandLine, UsageErrorsExitWithTwoAndPlainUsageLines) {
  const std::pair<const char*, const char*> Cases[] = {
      {"", "a command is required"},
      {"frobnicate", "unknown command frobnicate"},
      {"palete", "unknown command palete; did you mean palette?"},
      {"packages extra", "packages: "},
      {"registrations --bogus", "registrations: "},
      {"settings surplus", "settings: "},
      {"open", "FORMFILE is required"},
      {"edit form.vfm", "UPDATEOBJECT is required"},
      {"palette --png", "palette: "},
  };
  for (const auto& [Args, Says] : Cases) {
    const TRun Run = RunVnideGuarded(Args);
    EXPECT_EQ(Run.ExitCode, 2) << Args << '\n' << Run.Output;
    EXPECT_NE(Run.Output.find(Says), std::string::npos) << Args << '\n' << Run.Output;
    std::size_t Start = 0;
    while (Start < Run.Output.size()) {
      EXPECT_EQ(Run.Output.compare(Start, 14, "vnide: usage: "), 0) << Args << '\n' << Run.Output;
      Start = Run.Output.find('\n', Start) + 1;
      if (Start == 0) break;
    }
  }
}

TEST_F(VnideCommandLine, HelpVersionAndOptionsInAnyPosition) {
  TRun Run = RunVnideGuarded("edit --help");
  EXPECT_EQ(Run.ExitCode, 0);
  EXPECT_NE(Run.Output.find("UPDATEOBJECT"), std::string::npos) << Run.Output;
  EXPECT_NE(Run.Output.find("--keep-going"), std::string::npos) << Run.Output;

  Run = RunVnideGuarded("--version");
  EXPECT_EQ(Run.ExitCode, 0);
  EXPECT_EQ(Run.Output.rfind("vnide ", 0), 0u) << Run.Output;
  EXPECT_NE(Run.Output.find("DclVarq220.bpl 6.5.3.0"), std::string::npos) << Run.Output;

  Run = RunVnideGuarded("registrations --package=" + vn_test::BinDir() + "/DclVarq220.bpl --json",
                        seDropped);
  EXPECT_EQ(Run.ExitCode, 0);
  EXPECT_EQ(nlohmann::json::parse(Run.Output).at(0)["package"], "DclVarq220");
}

// A named pipe would block the reader, a device never ends, a folder reads as
// nothing: each is refused at once with one line that names the file.
TEST_F(VnideCommandLine, InputsThatAreNoRegularFilesAreRefusedAtOnce) {
  const std::string Pipe = Dir.File("pipe"), Folder = Dir.File("folder"), Huge = Dir.File("huge.vfm");
  const std::string Form = Dir.File("form.vfm");
  ASSERT_EQ(mkfifo(Pipe.c_str(), 0600), 0);
  std::filesystem::create_directory(Folder);
  WriteFileText(Huge, "");
  std::filesystem::resize_file(Huge, (256u << 20) + 1);  // sparse: costs no disk
  WriteFileText(Form, "object F: TForm\nend\n");
  const std::pair<std::string, std::string> Cases[] = {
      {"open " + Pipe, "Cannot read form file \"" + Pipe + "\": it is a named pipe"},
      {"open " + Folder, "Cannot read form file \"" + Folder + "\": it is a folder"},
      {"open " + Huge, "Cannot read form file \"" + Huge + "\": it is larger than 256 MiB"},
      {"edit " + Form + " X --script " + Folder, "Cannot read script \"" + Folder + "\": it is a folder"},
      {"edit " + Form + " X --script " + Pipe, "it is a named pipe"},
      {"edit " + Form + " X --script /dev/zero", "Cannot read script \"/dev/zero\": it is a device"},
      {"edit " + Dir.File("missing.vfm") + " X", "No such file or directory"},
  };
  for (const auto& [Args, Says] : Cases) {
    const TRun Run = RunVnideGuarded(Args);
    EXPECT_EQ(Run.ExitCode, 1) << Args << '\n' << Run.Output;
    EXPECT_EQ(Run.Output.rfind("vnide: Cannot read ", 0), 0u) << Run.Output;
    EXPECT_NE(Run.Output.find(Says), std::string::npos) << Run.Output;
    EXPECT_EQ(LineCount(Run.Output), 1u) << Run.Output;
  }
}

// The host never writes a form larger than it reads: the save is refused
// before anything is written.
TEST_F(VnideCommandLine, AFormPastTheSizeLimitIsNeverSaved) {
  const std::string Target = Dir.File("large.vfm");
  try {
    vnide::WriteTextFile(Target, std::string(vnide::MaxInputFileSize + 1, ' '));
    ADD_FAILURE() << "saved past the limit";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "Cannot save file \"" + Target + "\": it would be 257 MiB, larger than the 256 MiB a form file may have");
  }
  EXPECT_FALSE(std::filesystem::exists(Target));
}

// Two hosts saving one form at once: the form is always one of the two whole,
// and neither reports a failure it did not have.
TEST_F(VnideCommandLine, ConcurrentSavesOfOneFormNeverTearOrFail) {
  // What vnide writes for each form, saved alone.
  std::string Texts[2];
  for (int I = 0; I < 2; ++I) {
    std::string Form = "object Shop: TShopModule\r\n";
    for (int J = 0; J < 400 * (I + 1); ++J)
      Form += "  object Db" + std::to_string(J) + ": TVNDatabase\r\n    DatabaseName = 'db" + std::to_string(I) +
              "'\r\n  end\r\n";
    const std::string Name = Dir.File("form" + std::to_string(I) + ".vfm");
    WriteFileText(Name, Form + "end\r\n");
    ASSERT_EQ(RunVnideGuarded("open " + Name + " --save " + Dir.File("alone.vfm")).ExitCode, 0);
    Texts[I] = ReadFileText(Dir.File("alone.vfm"));
  }
  const std::string Target = Dir.File("target.vfm");
  const std::string BinDir = vn_test::BinDir();
  for (int Round = 0; Round < 25; ++Round) {
    FILE* Saves[2];
    for (int I = 0; I < 2; ++I)
      Saves[I] = popen((BinDir + "/vnide open " + Dir.File("form" + std::to_string(I) + ".vfm") +
                        " --save " + Target + " --json 2>&1 >/dev/null")
                           .c_str(),
                       "r");
    for (FILE* Save : Saves) {
      std::string Output;
      char Buffer[512];
      while (std::size_t N = fread(Buffer, 1, sizeof Buffer, Save)) Output.append(Buffer, N);
      ASSERT_EQ(pclose(Save), 0) << "round " << Round << ": " << Output;
    }
    const std::string Saved = ReadFileText(Target);
    ASSERT_TRUE(Saved == Texts[0] || Saved == Texts[1]) << "round " << Round << ": torn, " << Saved.size() << " bytes";
  }
  for (const auto& Entry : std::filesystem::directory_iterator(Dir.Path()))
    EXPECT_EQ(Entry.path().filename().string().find(".vntmp"), std::string::npos) << Entry.path();
}

TEST_F(VnideCommandLine, ClassesShowsPublishedPropertiesTheirTypesAndNewValues) {
  TRun Run = RunVnideGuarded("classes TVNQuery --json", seDropped);
  ASSERT_EQ(Run.ExitCode, 0) << Run.Output;
  const auto Json = nlohmann::json::parse(Run.Output);
  ASSERT_EQ(Json.size(), 1u);
  EXPECT_EQ(Json[0]["class"], "TVNQuery");
  EXPECT_EQ(Json[0]["page"], "Varnel");
  std::map<std::string, nlohmann::json> Properties;
  for (const auto& P : Json[0]["properties"]) Properties[P["name"]] = P;
  EXPECT_EQ(Properties["DatabaseName"]["type"], "string");
  EXPECT_EQ(Properties["DatabaseName"]["default"], "");
  EXPECT_EQ(Properties["SQL"]["default"], nullptr) << "owned lists have no value of their own";
  EXPECT_EQ(Properties["Active"]["default"], "False");

  Run = RunVnideGuarded("classes");
  EXPECT_EQ(Run.ExitCode, 0);
  EXPECT_NE(Run.Output.find("TVNUpdateSQL (TVNDataSetUpdateObject) on page Varnel\n"), std::string::npos) << Run.Output;
  EXPECT_NE(Run.Output.find("  DatabaseName: string = ''\n"), std::string::npos);

  Run = RunVnideGuarded("classes tvnquerry");
  EXPECT_EQ(Run.ExitCode, 1);
  EXPECT_NE(Run.Output.find("vnide: Class tvnquerry is not registered; did you mean TVNQuery?"), std::string::npos)
      << Run.Output;
}

// The servers' client libraries come in only when a form meets a PostgreSQL or
// MariaDB database, from beside the runtime library; without them that form
// gets an error naming the missing file and the rest works.
TEST_F(VnideCommandLine, ServerSupportIsLoadedOnlyWhenAFormNeedsIt) {
  TRun Run = RunShell("LD_DEBUG=files " + VnideProgram() + " palette 2>&1 </dev/null");
  EXPECT_EQ(Run.ExitCode, 0);
  EXPECT_NE(Run.Output.find("VarLib220.bpl"), std::string::npos) << "the loader reports what it opens";
  for (const char* Library : {"libpq", "libpg_query", "VarLibPg220", "libmariadb", "VarLibMy220"})
    EXPECT_EQ(Run.Output.find(Library), std::string::npos) << Library;

  // The packages seen from a folder that lacks the backend.
  const std::filesystem::path Bin = std::filesystem::path(VnideProgram()).parent_path();
  const std::filesystem::path Lacking = Dir.Path() / "bin";
  std::filesystem::create_directory(Lacking);
  for (const auto& Entry : std::filesystem::directory_iterator(Bin))
    if (Entry.path().extension() == ".bpl")
      std::filesystem::create_symlink(std::filesystem::absolute(Entry.path()), Lacking / Entry.path().filename());
  std::string Form = ReadFileText(std::string(VN_SOURCE_DIR) + "/examples/forms/shop_pg.vfm");
  for (const auto& [Mark, Value] : {std::pair{"@HOST@", "127.0.0.1"}, {"@PORT@", "1"}, {"@USER@", "nobody"}})
    Form.replace(Form.find(Mark), std::string(Mark).size(), Value);
  WriteFileText(Dir.File("pg.vfm"), Form);
  Run = RunVnideGuarded("--package " + (Lacking / "DclVarq220.bpl").string() + " check " + Dir.File("pg.vfm"));
  EXPECT_EQ(Run.ExitCode, 1) << Run.Output;
  EXPECT_NE(Run.Output.find("PostgreSQL support is not available: " + (Lacking / "VarLibPg220.so").string() +
                            " cannot be loaded"),
            std::string::npos)
      << Run.Output;
  Form = StringReplaceAll(ReadFileText(Dir.File("pg.vfm")), "stPostgreSQL", "stMariaDB");
  WriteFileText(Dir.File("my.vfm"), Form);
  Run = RunVnideGuarded("--package " + (Lacking / "DclVarq220.bpl").string() + " check " + Dir.File("my.vfm"));
  EXPECT_EQ(Run.ExitCode, 1) << Run.Output;
  EXPECT_NE(Run.Output.find("MariaDB support is not available: " + (Lacking / "VarLibMy220.so").string() +
                            " cannot be loaded"),
            std::string::npos)
      << Run.Output;
}

// A package given from a folder that holds copies of the packages it requires
// runs on the host's own IDE package and libraries, not on the copies.
TEST_F(VnideCommandLine, CopiesOfTheRequiredPackagesBesideThePackageAreNotLoadedTwice) {
  const std::filesystem::path Copies = Dir.Path() / "copies";
  std::filesystem::create_directory(Copies);
  for (const char* Name : {"DclVarq220.bpl", "VarLib220.bpl", "dcldb220.bpl", "vcl220.bpl", "rtl220.bpl"})
    std::filesystem::copy_file(BinDir() + "/" + Name, Copies / Name);
  const TRun Run = RunVnideGuarded("--package " + (Copies / "DclVarq220.bpl").string() + " packages");
  EXPECT_EQ(Run.ExitCode, 0) << Run.Output;
  EXPECT_EQ(Run.Output.find("no entry point"), std::string::npos) << Run.Output;
}

// vnide new starts a form without writing one by hand: a data module or a
// form, and with a database and a table what the UpdateSQL editor needs.
TEST_F(VnideCommandLine, NewWritesAFormReadyForTheEditorAndNeverOverwrites) {
  RunSQLiteScript(Dir.File("own.db"), "CREATE TABLE \"Vehicle\" (id INTEGER PRIMARY KEY, plate TEXT, \"Model\" TEXT);");
  struct TCase {
    std::string Args;
    int ExitCode;
    std::vector<std::string> Says;  // in the output, then in the form written ("" : none written)
  };
  const std::string Own = Dir.File("own.db");
  const TCase Cases[] = {
      {"module.vfm", 0, {"wrote module.vfm: an empty data module", "object DataModule1: TDataModule1\n"}},
      {"form.vfm --form", 0, {"wrote form.vfm: an empty form", "object Form1: TForm1\n  Left = 0\n"}},
      {"car.vfm --database " + Own + " --table Vehicle", 0,
       {"wrote car.vfm: VNDatabase1: TVNDatabase, VNQuery1: TVNQuery, VNUpdateSQL1: TVNUpdateSQL",
        "    DatabaseName = 'own'\n    RemoteDatabase = 'own.db'\n",
        "      'select id, plate, \"Model\"'\n      'from Vehicle')\n    UpdateObject = VNUpdateSQL1\n"}},
      {"bad.vfm --database " + Own + " --table veh", 1, {"vnide: Cannot make a query on veh: ", ""}},
      {"module.vfm", 1, {"vnide: module.vfm exists: vnide new never writes over a form"}},
      {"pg.vfm --database postgresql://me:secret@db.example/shop", 1, {"holds a password", ""}},
      {"my.vfm --database mariadb://me:secret@db.example/shop", 1, {"holds a password", ""}},
      {"my.vfm --database mariadb://me@db.example:3307/shop", 0,
       {"wrote my.vfm", "    ServerType = stMariaDB\n", "      'HOST=db.example'\n      'PORT=3307'\n      'USER NAME=me')"}},
      {"lost.vfm --database nosuch.db", 1, {"--database nosuch.db: no such SQLite file", ""}},
      {"lost.vfm --table Vehicle", 1, {"--table needs --database", ""}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Args);
    const TRun Run = RunShell("cd " + Dir.Path().string() + " && " + VnideProgram() + " new " + Case.Args + " 2>&1");
    EXPECT_EQ(Run.ExitCode, Case.ExitCode) << Run.Output;
    EXPECT_NE(Run.Output.find(Case.Says[0]), std::string::npos) << Run.Output;
    const std::string Form = Dir.File(Case.Args.substr(0, Case.Args.find(' ')));
    if (Case.Says.size() > 1 && Case.Says[1].empty()) {
      EXPECT_FALSE(std::filesystem::exists(Form));
      continue;
    }
    std::string Text = ReadFileText(Form);
    std::erase(Text, '\r');  // form files end their lines as the builder does
    for (std::size_t I = 1; I < Case.Says.size(); ++I) EXPECT_NE(Text.find(Case.Says[I]), std::string::npos) << Text;
  }
  // What new wrote opens, and the editor takes it from there.
  WriteFileText(Dir.File("session.vns"), "click btGetTableFields\nclick btSelectPrimKeys\nclick btGenerateSQL\nclick btOk\n");
  const TRun Run = RunVnideGuarded("edit " + Dir.File("car.vfm") + " VNUpdateSQL1 --check --script " + Dir.File("session.vns"));
  EXPECT_EQ(Run.ExitCode, 0) << Run.Output;
  EXPECT_NE(Run.Output.find("Check of VNUpdateSQL1's statements on their database: ok"), std::string::npos) << Run.Output;
}

TEST(NameSuggestion, SuggestsOnlyWhatIsAPlausibleSlip) {
  const std::vector<std::string> Names = {"btOk", "btCancel", "btGenerateSQL", "OrdersUpdate"};
  const std::pair<const char*, const char*> Cases[] = {
      {"btOkk", "btOk"}, {"BTCANCLE", "btCancel"}, {"btGenerateSql", "btGenerateSQL"},
      {"OrdersUpdat", "OrdersUpdate"}, {"btHelp", ""}, {"x", ""}, {"", ""},
  };
  for (const auto& [Wanted, Expected] : Cases) EXPECT_EQ(vn_vcl::SuggestName(Wanted, Names), Expected) << Wanted;
}

}  // namespace
