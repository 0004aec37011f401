// The kit database: part lines read into the parts tree (depth first, each node's children ending
// when it has as many as it declares), the lines that are refused, and the tree's queries and
// post-order walks, also over trees too deep for recursion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/actions.h"
#include "app/parts.h"
#include "app/startup.h"
#include "app/state.h"
#include "helper_appkit.h"

namespace {

std::string part(const std::string& id, int children) { return appTestPartLine(id + " name", id, children); }

// The ids of node's children, in order.
std::vector<std::string> childIds(const PartNode* node) {
    std::vector<std::string> ids;
    for (const PartNode* c = node ? node->firstChild : nullptr; c; c = c->nextSibling) ids.push_back(c->id);
    return ids;
}

using Ids = std::vector<std::string>;

class PartsTest : public ::testing::Test {
protected:
    // Writes database.tcl and reads the kit files; the result of startupReadKitFiles.
    int read(const std::string& database, const std::string& actions = "") {
        root = appTestMakeKit(database, actions);
        appTestReset(root);
        return startupReadKitFiles();
    }
    PartNode* find(const char* id) { return partsFind(appState(), id); }
    PartNode* treeRoot() { return appState()->root; }
    std::string root;
};

TEST_F(PartsTest, WorkedTreeShape) {
    ASSERT_EQ(read(part("R", 2) + part("A", 1) + part("A1", 0) + part("B", 0)), 1);
    PartNode* r = treeRoot();
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->id, "R");
    EXPECT_STREQ(r->parentId, "root");
    EXPECT_EQ(childIds(r), (Ids{"A", "B"}));
    EXPECT_EQ(childIds(find("A")), (Ids{"A1"}));
    EXPECT_STREQ(find("A")->parentId, "R");
    EXPECT_STREQ(find("A1")->parentId, "A");
    EXPECT_STREQ(find("B")->parentId, "R");
    EXPECT_EQ(find("root"), r);
    EXPECT_EQ(find("R"), r);
    EXPECT_EQ(find("C"), nullptr);
    EXPECT_EQ(partsCountNodes(r), 4u);
    EXPECT_TRUE(partsIsComplete(r));
    EXPECT_TRUE(partsIsComplete(find("A")));
    EXPECT_EQ(find("A")->childCount, 1);
    EXPECT_EQ(find("A1")->built, 0);
    EXPECT_EQ(find("A1")->model, 0);
    EXPECT_STREQ(find("A1")->displayName, "A1 name");
}

TEST_F(PartsTest, RootDeclaringNoChildrenTakesEveryFollowingLine) {
    ASSERT_EQ(read(part("R", 0) + part("A", 0) + part("B", 0) + part("C", 0)), 1);
    EXPECT_EQ(childIds(treeRoot()), (Ids{"A", "B", "C"}));
}

TEST_F(PartsTest, LinesPastTheDeclaredCountsGoToTheNearestAncestorThatExpectsMore) {
    // A declares 1 but two lines follow it: the second goes to R, which still expects one; the
    // line after that finds R complete and becomes an extra child of the root.
    ASSERT_EQ(read(part("R", 2) + part("A", 1) + part("A1", 0) + part("A2", 0) + part("X", 0)), 1);
    EXPECT_EQ(childIds(treeRoot()), (Ids{"A", "A2", "X"}));
    EXPECT_EQ(childIds(find("A")), (Ids{"A1"}));
    EXPECT_FALSE(partsIsComplete(treeRoot()));  // declares 2, holds 3
}

TEST_F(PartsTest, FewerChildLinesThanDeclaredKeepTheParentOpen) {
    ASSERT_EQ(read(part("R", 2) + part("A", 3) + part("A1", 0) + part("A2", 0) + part("B", 0)), 1);
    EXPECT_EQ(childIds(find("A")), (Ids{"A1", "A2", "B"}));
    EXPECT_EQ(childIds(treeRoot()), (Ids{"A"}));
    EXPECT_FALSE(partsIsComplete(treeRoot()));
}

TEST_F(PartsTest, DisplayNamesAndChildCountWords) {
    const std::string twelve = " 0 0 0 0 0 0 0 0 0 0 0 0 ";
    const std::string db = "{ {Kit} kit" + twelve + "5 }\n"                  // R declares 5
                           "{ {Big   gear} big" + twelve + "0 }\n"            // blanks joined to one
                           "{ {Lid} lid" + twelve + "1.0 }\n"                 // a real count is 0
                           "{ {} empty" + twelve + "0 }\n"                    // the empty name
                           "{ xcap} cap" + twelve + "0 }\n"                   // first character dropped
                           "{ {No count} nocount 0 0 0 0 0 0 0 0 0 0 0 0\n";  // missing count word
    ASSERT_EQ(read(db), 1);
    EXPECT_EQ(childIds(treeRoot()), (Ids{"big", "lid", "empty", "cap", "nocount"}));
    EXPECT_STREQ(find("big")->displayName, "Big gear");
    EXPECT_STREQ(find("lid")->displayName, "Lid");
    EXPECT_EQ(find("lid")->childCount, 0);
    EXPECT_STREQ(find("empty")->displayName, "");
    EXPECT_STREQ(find("cap")->displayName, "cap");
    EXPECT_EQ(find("nocount")->childCount, 0);
}

TEST_F(PartsTest, RefusedLinesAreIgnoredWhole) {
    const std::string twelve = " 0 0 0 0 0 0 0 0 0 0 0 0 ";
    const std::string name63(63, 'n');
    const std::string id63(63, 'i');
    struct Case {
        const char* label;
        std::string line;
    };
    const Case refused[] = {
        {"id with '/'", part("sub/bad", 0)},
        {"id with '\\'", part("sub\\bad", 0)},
        {"id '..'", part("..", 0)},
        {"id with a leading '.'", part(".bad", 0)},
        {"id absolute", part("/tmp/bad", 0)},
        {"no id", "{ {Name only}\n"},
        {"display name of 64 characters", appTestPartLine(name63 + "n", "bad", 0)},
        {"id of 64 characters", appTestPartLine("name", id63 + "i", 0)},
        {"id of 64 characters declaring children", appTestPartLine("name", id63 + "i", 2)},
        {"brace never closes", "{ {Open name bad" + twelve + "0\n"},
        {"brace never closes, children declared", "{ {Open name bad" + twelve + "2\n"},
    };
    for (const Case& c : refused) {
        // R expects two children; a refused line taken in would push B out of R or under itself.
        ASSERT_EQ(read(part("R", 2) + c.line + part("A", 0) + part("B", 0)), 1) << c.label;
        EXPECT_EQ(childIds(treeRoot()), (Ids{"A", "B"})) << c.label;
        EXPECT_EQ(partsCountNodes(treeRoot()), 3u) << c.label;
        EXPECT_EQ(find("bad"), nullptr) << c.label;
    }

    // The longest name and id that fit are taken.
    ASSERT_EQ(read(part("R", 1) + appTestPartLine(name63, id63, 0)), 1);
    ASSERT_EQ(childIds(treeRoot()), (Ids{id63}));
    EXPECT_EQ(std::string(find(id63.c_str())->displayName), name63);

    // A refused first line leaves the root to the next good one.
    ASSERT_EQ(read(part("../R", 1) + part("R", 1) + part("A", 0)), 1);
    EXPECT_STREQ(treeRoot()->id, "R");
    EXPECT_EQ(childIds(treeRoot()), (Ids{"A"}));
}

TEST_F(PartsTest, OtherLinesHaveNoEffect) {
    const std::string db = "# a comment\nset kit 1\n{\n" + part("R", 1) + "set x {\n} A 0\nfoo { bar\n" +
                           part("A", 0);
    ASSERT_EQ(read(db), 1);
    EXPECT_EQ(childIds(treeRoot()), (Ids{"A"}));
    EXPECT_EQ(partsCountNodes(treeRoot()), 2u);
}

TEST_F(PartsTest, DuplicateIdsFindTheFirstInFileOrder) {
    ASSERT_EQ(read(part("R", 2) + part("A", 1) + appTestPartLine("first", "P", 0) +
                   appTestPartLine("second", "P", 0)),
              1);
    EXPECT_EQ(childIds(treeRoot()), (Ids{"A", "P"}));
    EXPECT_STREQ(find("P")->displayName, "first");
    EXPECT_STREQ(find("P")->parentId, "A");
    // The root's own id and "root" both give the root.
    EXPECT_EQ(find("R"), treeRoot());
}

TEST_F(PartsTest, ADatabaseWithoutAPartLineHoldsNoKit) {
    const std::string actions = "{ a b 1\ns xyz lid 90 0 0 0 0 0 e\n";
    EXPECT_EQ(read("", actions), 0);
    EXPECT_EQ(read("# nothing here\nset kit drummock\n\n", actions), 0);
    EXPECT_EQ(read(part("../bad", 0) + "{\n", actions), 0);
    EXPECT_EQ(treeRoot(), nullptr);
    EXPECT_EQ(find("root"), nullptr);
    // Nothing after the database is read then.
    EXPECT_EQ(actionsRecord()->count, 0);

    // A kit folder without database.tcl.
    root = appTestMakeKit("");
    appTestReset(root + "/elsewhere");
    EXPECT_EQ(startupReadKitFiles(), 0);

    // With one part line the kit is there, and actions.tcl is read.
    EXPECT_EQ(read(part("R", 0), actions), 1);
    EXPECT_EQ(actionsRecord()->count, 1);
}

TEST_F(PartsTest, CountsAndCompleteness) {
    ASSERT_EQ(read(part("R", 3) + part("A", 2) + part("A1", 0) + part("A2", 0) + part("B", 0) +
                   part("C", 0)),
              1);
    PartNode* a = find("A");
    EXPECT_EQ(partsCountChildren(treeRoot()), 3);
    EXPECT_EQ(partsCountUnbuilt(treeRoot()), 3);
    find("B")->built = 1;
    EXPECT_EQ(partsCountUnbuilt(treeRoot()), 2);
    EXPECT_EQ(partsCountChildren(a), 2);
    EXPECT_EQ(partsCountUnbuilt(find("A1")), 0);  // a part has no children to build
    EXPECT_EQ(partsCountChildren(find("A1")), 0);
    EXPECT_EQ(partsCountChildren(nullptr), 0);
    EXPECT_EQ(partsCountUnbuilt(nullptr), 0);
    EXPECT_FALSE(partsIsComplete(nullptr));
    EXPECT_TRUE(partsIsComplete(find("C")));
    EXPECT_EQ(partsDepth(appState(), treeRoot()), 0);
    EXPECT_EQ(partsDepth(appState(), a), 1);
    EXPECT_EQ(partsDepth(appState(), find("A2")), 2);
    EXPECT_EQ(partsFind(appState(), nullptr), nullptr);
    // From a node: its subtree and its following siblings only.
    EXPECT_EQ(partsFindFrom(a, "C"), find("C"));
    EXPECT_EQ(partsFindFrom(find("B"), "A1"), nullptr);
}

TEST_F(PartsTest, PostOrderWalks) {
    ASSERT_EQ(read(part("R", 2) + part("A", 1) + part("A1", 0) + part("B", 0)), 1);
    const char* order[4] = {"A1", "A", "B", "R"};
    // Each node alone built shows where its flag goes.
    for (int i = 0; i < 4; i++) {
        partsClearBuilt(treeRoot());
        find(order[i])->built = 1;
        unsigned char out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
        ASSERT_EQ(partsStoreBuilt(treeRoot(), out, sizeof out), 4u);
        for (int k = 0; k < 4; k++) EXPECT_EQ(out[k], k == i ? 1 : 0) << order[i] << " at " << k;
        EXPECT_EQ(out[4], 9);  // nothing past the tree
    }
    // A short buffer is not overrun; the count still tells the tree's size.
    unsigned char two[2] = {7, 7};
    EXPECT_EQ(partsStoreBuilt(treeRoot(), two, 2), 4u);

    const unsigned char flags[3] = {1, 0, 5};  // any non-zero byte counts as built
    partsClearBuilt(treeRoot());
    treeRoot()->built = 1;
    EXPECT_EQ(partsLoadBuilt(treeRoot(), flags, 3), 3u);
    EXPECT_EQ(find("A1")->built, 1);
    EXPECT_EQ(find("A")->built, 0);
    EXPECT_EQ(find("B")->built, 1);
    EXPECT_EQ(treeRoot()->built, 1);  // no byte left for it: kept

    partsClearBuilt(treeRoot());
    for (const char* id : order) EXPECT_EQ(find(id)->built, 0) << id;
}

// A chain R > N1 > N2 > ... > Nn, each declaring one child, then a line B for the root's second child.
std::string chain(int n) {
    std::string db = part("R", 2);
    for (int i = 1; i <= n; i++) db += part("N" + std::to_string(i), i < n ? 1 : 0);
    return db + part("B", 0);
}

TEST_F(PartsTest, AChainClimbsBackToTheRootWhenComplete) {
    // The last line of a chain climbs back past every node of it to reach the root's second child.
    const int n = 1000;
    ASSERT_EQ(read(chain(n)), 1);
    EXPECT_EQ(partsCountNodes(treeRoot()), (size_t)n + 2);
    EXPECT_EQ(childIds(treeRoot()), (Ids{"N1", "B"}));
    EXPECT_EQ(childIds(find("N999")), (Ids{"N1000"}));
    EXPECT_EQ(partsDepth(appState(), find("N1000")), n);
}

// Nodes made by hand, as deep or as wide as no recursion could walk.
struct HandTree {
    std::vector<std::string> ids;
    std::vector<PartNode> nodes;
    // deep: each node the first child of the one before; wide: each the next sibling.
    HandTree(size_t n, bool deep) : ids(n), nodes(n) {
        for (size_t i = 0; i < n; i++) {
            ids[i] = "n" + std::to_string(i);
            nodes[i] = PartNode{};
            nodes[i].id = const_cast<char*>(ids[i].c_str());
            nodes[i].parentId = const_cast<char*>("x");
            if (i + 1 < n) (deep ? nodes[i].firstChild : nodes[i].nextSibling) = &nodes[i + 1];
        }
    }
};

TEST(PartsWalks, DeepAndWideTreesNeedNoRecursion) {
    const size_t n = 300000;
    for (bool deep : {true, false}) {
        HandTree tree(n, deep);
        PartNode* first = &tree.nodes[0];
        PartNode* last = &tree.nodes[n - 1];
        AppState state{};
        state.root = first;
        EXPECT_EQ(partsFind(&state, "n299999"), last);
        EXPECT_EQ(partsFind(&state, "missing"), nullptr);
        EXPECT_EQ(partsCountNodes(first), n);

        last->built = 1;
        std::vector<unsigned char> flags(n, 7);
        ASSERT_EQ(partsStoreBuilt(first, flags.data(), flags.size()), n);
        // Children come before their parent; siblings in order.
        EXPECT_EQ(flags[deep ? 0 : n - 1], 1) << deep;
        EXPECT_EQ(flags[deep ? n - 1 : 0], 0) << deep;

        std::vector<unsigned char> all(n, 1);
        EXPECT_EQ(partsLoadBuilt(first, all.data(), all.size()), n);
        EXPECT_EQ(first->built, 1);
        partsClearBuilt(first);
        EXPECT_EQ(last->built, 0);
        EXPECT_EQ(first->built, 0);
    }
}

}  // namespace
