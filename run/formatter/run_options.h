// The nine switches of a run, filled once by the front end before the run and
// only read by the section writers afterwards.
#pragma once

struct RunOptionSet {
    bool bSortByNetName = true;
    bool bPartProperties = true;
    bool bArticleProperty = true;
    bool bNetProperties = true;
    bool bTitleblockHeader = true;
    bool bHighspeed = true;
    bool bUseArticle = false;
    bool bUsePartNumber = true;
    bool bUseVarenummer = false;
};

extern RunOptionSet RunOptions;
