// A database made by another tool that keeps the users, the kinds of other documents and the expert
// commissions in tables of its own, behind views of the program's names whose triggers take writes.

#include "dbmod_fixture.h"

namespace apptest {
namespace {

struct ViewsOverTables : DBModFixture {
    void SetUp() override {
        DBModFixture::SetUp();
        Mod.reset();
        Raw(u8R"(DROP TABLE v_user; DROP TABLE v_dockind; DROP TABLE v_epmk;
            CREATE TABLE users (uid INTEGER PRIMARY KEY, uname TEXT, pwd TEXT, acc INTEGER, act INTEGER, pos TEXT);
            CREATE TABLE dockinds (kid INTEGER PRIMARY KEY, kname TEXT);
            CREATE TABLE commissions (cid INTEGER PRIMARY KEY, cname TEXT);
            INSERT INTO users VALUES (1, 'Администратор', '', 3, 1, 'Администратор');
            INSERT INTO dockinds VALUES (1, 'Прочие документы');
            INSERT INTO commissions VALUES (1, 'ЭПМК');
            CREATE VIEW v_user AS SELECT uid AS user_id, uname AS user_name, pwd AS password, acc AS access,
              act AS active, pos AS position FROM users;
            CREATE TRIGGER v_user_ins INSTEAD OF INSERT ON v_user BEGIN
              INSERT INTO users (uid, uname, pwd, acc, act, pos)
                VALUES (new.user_id, new.user_name, new.password, new.access, new.active, new.position); END;
            CREATE TRIGGER v_user_upd INSTEAD OF UPDATE ON v_user BEGIN
              UPDATE users SET uname = new.user_name, pwd = new.password, acc = new.access, act = new.active,
                pos = new.position WHERE uid = old.user_id; END;
            CREATE TRIGGER v_user_del INSTEAD OF DELETE ON v_user BEGIN DELETE FROM users WHERE uid = old.user_id; END;
            CREATE VIEW v_dockind AS SELECT kid AS id, kname AS dockind_name FROM dockinds;
            CREATE TRIGGER v_dockind_ins INSTEAD OF INSERT ON v_dockind BEGIN
              INSERT INTO dockinds (kid, kname) VALUES (new.id, new.dockind_name); END;
            CREATE TRIGGER v_dockind_upd INSTEAD OF UPDATE ON v_dockind BEGIN
              UPDATE dockinds SET kname = new.dockind_name WHERE kid = old.id; END;
            CREATE TRIGGER v_dockind_del INSTEAD OF DELETE ON v_dockind BEGIN
              DELETE FROM dockinds WHERE kid = old.id; END;
            CREATE VIEW v_epmk AS SELECT cid AS id, cname AS epmk_name FROM commissions;
            CREATE TRIGGER v_epmk_ins INSTEAD OF INSERT ON v_epmk BEGIN
              INSERT INTO commissions (cid, cname) VALUES (new.id, new.epmk_name); END;
            CREATE TRIGGER v_epmk_upd INSTEAD OF UPDATE ON v_epmk BEGIN
              UPDATE commissions SET cname = new.epmk_name WHERE cid = old.id; END;
            CREATE TRIGGER v_epmk_del INSTEAD OF DELETE ON v_epmk BEGIN
              DELETE FROM commissions WHERE cid = old.id; END;)");
        Start();
        ASSERT_TRUE(Mod->zServer->Connected());
        ASSERT_TRUE(Services.Messages.empty());
    }
};

// Start-up reads the users and the commissions through the views, and the login finds its user there.
TEST_F(ViewsOverTables, LoginReadsTheUsersView) {
    EXPECT_TRUE(Mod->zEPMK->Active());
    EXPECT_TRUE(Mod->zUsers->Active());
    EXPECT_TRUE(Mod->CheckLogin(A(u8"Администратор"), ""));
    EXPECT_EQ(CurrentUser.Id, 1);
}

// A row added, changed and deleted through each view reaches the table behind it, the other rows
// staying as they were; the new row shows the key the table gave it.
TEST_F(ViewsOverTables, WritesReachTheTablesBehind) {
    TDBMod& m = *Mod;
    const struct {
        VUdeVizov* Query;
        const char* Field;
        const char* Table;
        const char* Column;
        const char8_t* Kept;  // the row that was there
    } cases[] = {
        {m.zUsers.get(), "user_name", "users", "uname", u8"Администратор"},
        {m.zDocKind.get(), "dockind_name", "dockinds", "kname", u8"Прочие документы"},
        {m.zEPMK.get(), "epmk_name", "commissions", "cname", u8"ЭПМК"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Table);
        VUdeVizov* q = c.Query;
        if (!q->Active()) Mod->OpenWaiting(q);
        const std::string rows = std::string("SELECT group_concat(") + c.Column + ", ',') FROM (SELECT " + c.Column +
                                 " FROM " + c.Table + " ORDER BY rowid)";
        q->Append();
        q->FieldByName(c.Field)->SetAsString("new");
        if (q == m.zUsers.get()) {
            q->FieldByName("access")->SetAsInteger(alCurator);
            q->FieldByName("active")->SetAsInteger(1);
        }
        ASSERT_NO_THROW(Mod->PostIfEditing(q));
        EXPECT_EQ(One(rows), U(c.Kept) + ",new");
        EXPECT_EQ(rtl::AnsiToUTF8(q->Fields()[0]->AsString()), One(std::string("SELECT max(rowid) FROM ") + c.Table));
        q->Edit();
        q->FieldByName(c.Field)->SetAsString("changed");
        ASSERT_NO_THROW(Mod->PostIfEditing(q));
        EXPECT_EQ(One(rows), U(c.Kept) + ",changed");
        ASSERT_NO_THROW(q->Delete());
        EXPECT_EQ(One(rows), U(c.Kept));
    }
}

}  // namespace
}  // namespace apptest
