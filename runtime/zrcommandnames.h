// The runtime command names that the item store registers first.
#ifndef ZR_RUNTIME_ZRCOMMANDNAMES_H
#define ZR_RUNTIME_ZRCOMMANDNAMES_H

// Highest command number and the size of the name list, excluding the empty slot.
// RuntimeCommandTable is declared with this count plus one slots so that a command number indexes
// it directly. Slot 0 stays null, so a lookup with 0 finds no name. Valid numbers run from 1 up to
// this count. Numbers follow the order of ZR_RUNTIME_COMMAND_NAMES, so "_call", the first name
// there, is command 1 and "_goto" is command 2. Adding or removing a name shifts the numbers of
// every name after it, and this count must change with the list.
#define ZR_RUNTIME_COMMAND_COUNT 1490

// Slot n holds the name of command n (1..1,490); slot 0 is null.
extern const char *const RuntimeCommandTable[ZR_RUNTIME_COMMAND_COUNT + 1];

// The names in command-number order, for the tables that start with them.
#define ZR_RUNTIME_COMMAND_NAMES                                                                   \
    "_call", "_goto", "_idlegoto", "_idleif", "_idleifless", "_idleifnot", "_if", "_ifnot",        \
        "_label", "_line", "_pop", "_return", "_tail", "abs", "acos", "add", "addcat", "and",      \
        "animcreate", "animfree", "animload", "animplay", "appcreateshortcut", "appexec",          \
        "appexecnowait", "appexecshowstyle", "appexecuser", "appfindlauncher",                     \
        "appresolveshortcut", "appshell", "array", "arrayaref", "arrayattrib", "arrayattrib0",     \
        "arraydelete", "arrayexcept", "arrayextract", "arrayindex", "arrayindex0",                 \
        "arrayindexpair", "arrayindexpairs", "arrayinsert", "arraylabel", "arraypair",             \
        "arraypairs", "arrayrange", "arrayref", "arrayremove", "arraysearch", "arraysearchnot",    \
        "arraysingleattrib", "arraysingleattrib0", "arraysingleindex", "arraysingleindex0",        \
        "arraysingleitem", "asin", "asinches", "asmicrometers", "asmillimeters", "aspercentage",   \
        "aspicas", "aspoints", "at", "atan", "atref", "browser", "bstr", "ceil", "clipboardclear", \
        "clipboardgetimage", "clipboardgetlist", "clipboardgettext", "clipboardgettexthtml",       \
        "clipboardgettextrtf", "clipboardgettextunicode", "clipboardputimage", "clipboardputtext", \
        "clipboardputtexthtml", "clipboardputtextrtf", "color", "colorbrightness",                 \
        "colorbrightnessset", "colorbyte", "colordialog", "colordialogget", "colordialogoptions",  \
        "colordialogset", "colorfurthest", "colorget", "colorhsb", "colorhue", "colorhueset",      \
        "colorlong", "colormix", "colorname", "colornearest", "colorsaturation",                   \
        "colorsaturationset", "colortocmyk", "colorword", "common", "commons", "conditional",      \
        "consolewrite", "cos", "databegin", "dataend", "datalist", "datalistvar", "dataskip",      \
        "dbcompact", "dbfieldname", "dbfieldnumber", "dbfieldread", "dbfieldwrite", "dbflush",     \
        "dbfree", "dbindexfree", "dbindexfromfield", "dbindexload", "dbindexmake", "dbindexmerge", \
        "dbindexsave", "dbindextofield", "dbindexuse", "dbload", "dbrecordadd", "dbrecorddelete",  \
        "dbrecorddeleted", "dbrecordnext", "dbrecordprev", "dbrecordread", "dbrecordundelete",     \
        "dbsearch", "dbsort", "debugexception", "debugsavevars", "dec", "declare", "delete",       \
        "desktopget", "desktopgetclient", "desktopgetwindow", "desktopresize", "desktopwallpaper", \
        "deviceserial", "dirchange", "dircreate", "dirdelete", "direxists", "dirgetcurrent",       \
        "distanceboxbox", "distanceboxpoint", "distancecirclebox", "distancecirclecircle",         \
        "distancecirclepoint", "distanceimagebox", "distanceimagecircle", "distanceimageimage",    \
        "distanceimagepoint", "divide", "dllload", "dllp32", "dllsetup", "drawantibox",            \
        "drawantiboxround", "drawanticircle", "drawanticirclefilled", "drawantiline",              \
        "drawantipolygon", "drawantipolygonfilled", "drawantirect", "drawantirectround",           \
        "drawbox", "drawboxround", "drawcircle", "drawcirclefilled", "drawclear", "drawclipx",     \
        "drawclipy", "drawfitbox", "drawfitcircle", "drawfitimage", "drawflood", "drawgradient",   \
        "drawinside", "drawline", "drawlistbegin", "drawlistend", "drawlistimage",                 \
        "drawlistinside", "drawlistlinebegin", "drawlistlineend", "drawlistlinenext",              \
        "drawlistlineprev", "drawlistnext", "drawlistprev", "drawlistscale", "drawmove",           \
        "drawoffset", "drawoffsetclip", "drawoffsetreset", "drawoverlap", "drawoverlaplinebox",    \
        "drawoverlaplineline", "drawoverlaps", "drawpixel", "drawpolygon", "drawpolygonfilled",    \
        "drawrect", "drawrectround", "drawregion", "drawscanarea", "drawscanareanot",              \
        "drawsegmentsmerge", "drawsegmentssort", "driveeject", "driveexists", "drivefilelist",     \
        "drivefreespace", "drivelock", "driveready", "driveset", "drivetype", "driveunlock",       \
        "drivevolume", "ele_active", "ele_adr", "ele_animframes", "ele_animspeed", "ele_bits",     \
        "ele_bottom", "ele_dbcachedepth", "ele_dbcachereads", "ele_dbcacherecords",                \
        "ele_dbcachesize", "ele_dbfields", "ele_dbrecord", "ele_dbrecordlen", "ele_dbrecords",     \
        "ele_dbrecordtrue", "ele_delay", "ele_dim1", "ele_dim2", "ele_dim3", "ele_dim4",           \
        "ele_edgeaveragex", "ele_edgeaveragey", "ele_edgecenterx", "ele_edgecentery",              \
        "ele_edgecounts", "ele_edgeradiusx", "ele_edgeradiusy", "ele_edges", "ele_elapsed",        \
        "ele_han", "ele_imagecmyk", "ele_imagedata", "ele_imagedensityx", "ele_imagedensityy",     \
        "ele_imagefilealpha", "ele_imagefiletype", "ele_imagehbitmap", "ele_imagehdc",             \
        "ele_imageheadadr", "ele_imagepaletteadr", "ele_layeranim", "ele_layeranimframe",          \
        "ele_layerbusy", "ele_layerdepth", "ele_layerfilter", "ele_layerimage", "ele_layershow",   \
        "ele_left", "ele_len", "ele_offx", "ele_offy", "ele_origsizex", "ele_origsizey",           \
        "ele_panoangle", "ele_panotilt", "ele_panoview", "ele_rate", "ele_right", "ele_root",      \
        "ele_size", "ele_sizex", "ele_sizey", "ele_soundbits", "ele_soundbusy",                    \
        "ele_soundchannels", "ele_soundrate", "ele_soundsamples", "ele_spotcolor", "ele_text",     \
        "ele_textline", "ele_textoffx", "ele_textoffy", "ele_top", "ele_videorate",                \
        "ele_virtsizex", "ele_virtsizey", "ele_x1", "ele_x2", "ele_xpos", "ele_y1", "ele_y2",      \
        "ele_ypos", "email", "emailhost", "equal", "equalgreaterthan", "equallessthan", "exit",    \
        "exitnow", "exp", "fileappend", "fileattrib", "filebusy", "fileclose", "filecopy",         \
        "filecrc32", "filecreate", "filecrypt", "filecryptsign", "filecryptverify", "filedate",    \
        "filedelete", "fileend", "fileexists", "fileget", "filegetarray", "filegetarraynamed",     \
        "filegettype", "filegetvariables", "fileiconset", "filemd5", "filemove", "fileopen",       \
        "fileopendialog", "fileput", "fileputarray", "fileputarraynamed", "fileputvariables",      \
        "fileread", "filereadbyte", "filereadfloat", "filereadline", "filereadlong",               \
        "filereadword", "filerename", "filesavedialog", "fileseek", "filesend", "filesendln",      \
        "filesetdatetime", "filesetend", "filesetsecurity", "filesha1", "filesha2",                \
        "fileshortname", "filesize", "filestrreplace", "filetime", "fileunzip", "fileunzipas",     \
        "fileunziplist", "filewrite", "filewritebyte", "filewritefloat", "filewriteline",          \
        "filewritelong", "filewriteword", "filezip", "filezipas", "float", "floatcoordinatex",     \
        "floatcoordinatex2", "floatcoordinatey", "floatcoordinatey2", "floatnumberx",              \
        "floatnumbery", "floor", "font", "fontcharget", "fontcharput", "fontcharwidthcalc",        \
        "fontcopy", "fontdefine", "fontdialog", "fontdialogoptions", "fontfamilylist", "fontfree", \
        "fontgaps", "fontlineheightcalc", "fontload", "fontnew", "fontsave", "fontsavecompressed", \
        "fontshadow", "fontstyle", "free", "ftp", "qmclose", "qmmerge", "global", "globals",       \
        "qmopen", "tavikaboutbox", "tavikicon", "qmreset", "qmseek", "greaterthan", "hex",         \
        "hotdisable", "hotenable", "hotflush", "hotfree", "hotspot", "http", "httpquery",          \
        "httpquerys", "imagealpha", "imagealphaget", "imagealphaset", "imageantirotate",           \
        "imageantiwarp", "imagecalcset", "imagecalcsource", "imagecenter", "imagecolorget",        \
        "imagecolumn", "imageconvert", "imagecopy", "imagedelay", "imagedensity",                  \
        "imagedrawfilter", "imageemfscript", "imageemftext", "imageexists", "imagefadebegin",      \
        "imagefadecheck", "imagefadeedge", "imagefadefree", "imagefadesize", "imagefadexybegin",   \
        "imagefindcenter", "imagefindedge", "imagefindedges", "imageflipx", "imageflipy",          \
        "imagefloat", "imagefloatend", "imageflood", "imagefloodsearch", "imagefly", "imagefree",  \
        "imageget", "imagegetbysize", "imagegetclip", "imagegetclipbysize", "imagehistogram",      \
        "imageindexnew", "imageindexput", "imageload", "imageloadclip", "imagemaskget",            \
        "imagemaskset", "imagenew", "imagenewclip", "imagepanorama", "imagepiece", "imagepolar",   \
        "imageposition", "imagepostscript", "imageprocess", "imageput", "imageread",               \
        "imagerotate", "imagerow", "imagesave", "imagesaveclip", "imagesavegif", "imagesavejpeg",  \
        "imagesavepng", "imagesavetiff", "imageset", "imagesize", "imagesizefit",                  \
        "imagesizefitcrop", "imagesolid", "imagesolidx", "imagesolidy", "imagespotcolor",          \
        "imagetile", "imagetran", "imagetrim", "imageunsharp", "imagewarp", "inc", "iniget",       \
        "inirefresh", "iniset", "inputactive", "inputbegin", "inputbox", "inputcheck",             \
        "inputcursorcolor", "inputcursorsize", "inputend", "inputfree", "inputlinebegin",          \
        "inputupdatevar", "int", "intcoordinatex", "intcoordinatex2", "intcoordinatey",            \
        "intcoordinatey2", "intnumberx", "intnumbery", "keyflush", "keyget", "keygetcount",        \
        "layerabove", "layeranim", "layerbelow", "layerbox", "layerboxfilter", "layerboxround",    \
        "layerboxtint", "layercurve", "layerdialog", "layerexpire", "layerfilter", "layerfree",    \
        "layerhide", "layerimage", "layerlevel", "layeroffset", "layeroffsetreset", "layerpan",    \
        "layerpanning", "layerpanorama", "layerpanto", "layerpath", "layerposition", "layerput",   \
        "layerrect", "layerrectfilter", "layerrectround", "layerrecttint", "layerregion",          \
        "layerrepeat", "layerset", "layershow", "layershowchanges", "layerstop", "layertext",      \
        "layertextfilter", "layertextheight", "layertextline", "layertextlinedown",                \
        "layertextlineup", "layertextoffset", "layertextscrolldown", "layertextscrollleft",        \
        "layertextscrollright", "layertextscrollup", "layertexttint", "layertextwidth", "layerto", \
        "layerupdate", "layerwindow", "lessthan", "listduplicated", "listnotduplicated",           \
        "listreverse", "listsort", "listunique", "local", "localdepth", "localdepths", "locals",   \
        "localunder", "localunders", "log", "log10", "logand", "lognot", "logor", "max", "mci",    \
        "memaddadr", "memclear", "memcompact", "memcopy", "memfree", "memgetbyte", "memgetbytes",  \
        "memgetfloat", "memgetlong", "memgetpointer", "memgetstring", "memgetword", "meminsert",   \
        "memload", "memmove", "memnew", "memremove", "memresize", "memsave", "memscan3byte",       \
        "memscan3bytenot", "memscanbyte", "memscanbytenot", "memscanlong", "memscanlongnot",       \
        "memscanword", "memscanwordnot", "memset", "memsetbyte", "memsetbytes", "memsetfloat",     \
        "memsetlong", "memsetpointer", "memsetword", "memunlock", "messagebox", "min", "mod",      \
        "modulus", "mousecursor", "mousecursorhot", "mousecursorscroll", "mousecustom",            \
        "mousecustomhot", "mousecustomscroll", "mousedisplay", "mouseflushclicks", "mouseget",     \
        "mouseplay", "mouseposition", "mouserecord", "mouseregion", "mp3password", "multiply",     \
        "negate", "netaddress", "netconnect", "netlookup", "netopen", "netopenwebpage",            \
        "netreadcount", "netwritecount", "not", "notequal", "null", "or", "palette", "paletteadd", \
        "palettebest", "palettecompare", "palettecycle", "palettegetrgb", "paletteoptimize",       \
        "paletteputrgb", "paletteredraw", "paletteremove", "palettespread", "pop",                 \
        "positionboxbox", "positionboxpoint", "positioncirclebox", "positioncirclecircle",         \
        "positioncirclepoint", "positionimagebox", "positionimagecircle", "positionimageimage",    \
        "positionimagepoint", "positionintersectlinebox", "positionintersectlineline", "positive", \
        "postdecrement", "postincrement", "pow", "predecrement", "preincrement", "printdesktop",   \
        "printend", "printendpage", "printimage", "printinject", "printmessages", "printselect",   \
        "printset", "printsettings", "printstart", "printstartpage", "printwindow", "printx",      \
        "printy", "random", "randomize", "regdelete", "regget", "reggetbin", "reggetkeylist",      \
        "reggetlist", "regnew", "regset", "regsetbin", "regsetnum", "round", "screensaver",        \
        "screnable", "scrgetpassword", "scriptcall", "scriptcompile", "scriptlink", "scriptmerge", \
        "scriptoptions", "scriptreplace", "scrmessages", "scrollbox", "scrolldisable",             \
        "scrollenable", "scrollflush", "scrollfree", "scrsetpassword", "scrvalueget",              \
        "scrvalueset", "serial", "set", "sets", "sgn", "sgnnozero", "shiftleft", "shiftright",     \
        "sin", "soundbeep", "soundfade", "soundfree", "soundload", "soundloop", "soundpause",      \
        "soundplay", "soundposition", "soundresume", "soundsave", "soundseek", "soundstop",        \
        "soundvolume", "sqrt", "str", "strafter", "strafterinclude", "strafterincludereverse",     \
        "strafterreverse", "strasc", "strbase64", "strbefore", "strbeforeinclude",                 \
        "strbeforeincludereverse", "strbeforereverse", "strcapitals", "strcat", "strcharat0",      \
        "strcharcodeat0", "strchr", "strcrc32", "strcryptrc4", "strcryptsign", "strcryptverify",   \
        "strdata", "strdecrypt", "strdecryptaes128", "strdecryptaes256", "strdecryptblowfish",     \
        "strdecryptprivate", "strdecryptpublic", "strdiff", "strdiffposition", "strencrypt",       \
        "strencryptaes128", "strencryptaes256", "strencryptblowfish", "strencryptprivate",         \
        "strencryptpublic", "streval", "strformatdatetime", "strformatnumber", "strhex",           \
        "strhtmlclean", "strhtmlfilter", "strhtmlfilterattrib", "strhtmlfiltertag",                \
        "strhtmlfiltervalue", "strhtmlposition", "strhtmlrepair", "strhtmlreparse",                \
        "strhtmlstrip", "strhtmltagarray", "strhtmltagextract", "strhtmltagremove", "strhtmltags", \
        "strhtmltoflash", "strindexof0", "strlastindexof0", "strleft", "strlefthtml",              \
        "strleftright", "strleftrighthtml", "strlen", "strline", "strlineclear", "strlinecount",   \
        "strlineinsert", "strlinenumber", "strlineremove", "strlinereplace", "strlist",            \
        "strlower", "strmd5", "strmid", "strmidhtml", "strpad", "strpad0", "strpositionhtml",      \
        "strpublicprivatekeys", "strregexextract", "strregexreplace", "strregexsearch",            \
        "strrepeat", "strreplace", "strright", "strrighthtml", "strrightleft", "strrightlefthtml", \
        "strrtftohtml", "strsame", "strsameend", "strsearch", "strsearchcount", "strsearchdomain", \
        "strsearchemail", "strsearchreverse", "strsearchurl", "strsha1", "strsha2",                \
        "strskipblank", "strskiplines", "strskiptext", "strslice", "strsort", "strsplit",          \
        "strsplitarray", "strsubstr", "strsubstring", "strtexttohtml", "strtrim", "strtrimdomain", \
        "strtrimemail", "strtrimleft", "strtrimright", "strtrimurl", "strunbase64", "strunhex",    \
        "strupper", "strurldecode", "strurlencode", "strutf", "strutftohtml", "strvarname",        \
        "strwildcompare", "strwildreplace", "strwildsearch", "strwildsearchreverse", "strwrap",    \
        "subtract", "subtractsgn", "subtractsgnnozero", "sysdisableclose", "sysreboot",            \
        "sysrestart", "sysshutdown", "systrayclick", "systrayicon", "systraymenu", "systraytip",   \
        "tan", "text", "textcalclinesrects", "textcalclinesrectsfrom", "textcalcstrpositionrects", \
        "textcalcstrpositionrectsfrom", "textheight", "textlines", "textlinesfit",                 \
        "textlinesfrom", "textlinesheight", "textlinesrects", "textlinesrectsfrom", "textln",      \
        "textreplacements", "textstrpositionfit", "textstrpositionfrom", "textstrpositionheight",  \
        "textstrpositionlines", "textstrpositionrects", "textstrpositionrectsfrom", "textwidth",   \
        "textwidthlast", "timedatetodays", "timedaystodate", "timedifference", "timefromseconds",  \
        "timerfree", "timerinit", "timerset", "timetoseconds", "toarea", "tocentimeters",          \
        "toinches", "tomeasure", "tomicrometers", "tomillimeters", "topercentage", "topicas",      \
        "topixels", "topixelsx", "topixelsy", "topoints", "torect", "tosize", "tosizex",           \
        "tosizey", "unglobal", "var_morvenlith", "var_animabort", "var_appuseshell32",             \
        "var_colorback", "var_colormax", "var_colornum", "var_colortran", "var_commandline",       \
        "var_cr", "var_crcr", "var_crlf", "var_datacount", "var_date", "var_dbskipdeleted",        \
        "var_dbuseascii", "var_debug", "var_debugexit", "var_debugline", "var_debuglines",         \
        "var_debuglogging", "var_debugmp3", "var_debugnet", "var_debugprofile", "var_debugscript", \
        "var_debugscripts", "var_debugsystemlist", "var_debugtrack", "var_debugwav",               \
        "var_desktopbits", "var_desktopbitsreal", "var_desktoppath", "var_desktopsizex",           \
        "var_desktopsizexreal", "var_desktopsizey", "var_desktopsizeyreal", "var_drawalphaonly",   \
        "var_drawand", "var_drawdensityx", "var_drawdensityy", "var_drawfilter", "var_drawheight", \
        "var_drawmaxx", "var_drawmaxy", "var_drawminx", "var_drawminy", "var_drawoffheight",       \
        "var_drawoffmaxx", "var_drawoffmaxy", "var_drawoffminx", "var_drawoffminy",                \
        "var_drawoffsetstack", "var_drawoffwidth", "var_drawoffx", "var_drawoffy", "var_drawor",   \
        "var_drawregionstack", "var_drawtint", "var_drawwidth", "var_drawxor", "var_drivecdrom",   \
        "var_drivecdroms", "var_emailbytes", "var_emailcount", "var_emaildnserror",                \
        "var_emaildnsserver", "var_emaildnstimeout", "var_emailerror", "var_emailfrom",            \
        "var_emailmailer", "var_emailpriority", "var_emailproxy", "var_emailreply", "var_emailto", \
        "var_errorcritical", "var_errorline", "var_errorload", "var_errormessage",                 \
        "var_errornumber", "var_errorscript", "var_errorstack", "var_errortype", "var_false",      \
        "var_filedialogdefext", "var_filedialogpath", "var_filegzip", "var_fileindexopen",         \
        "var_fileindexsave", "var_filelongname", "var_filepath", "var_fileshare",                  \
        "var_filesigned", "var_filestringalways", "var_filestringend", "var_filestringstart",      \
        "var_floatdegrees", "var_floatdigits", "var_floateuropean", "var_floatround",              \
        "var_fontaddress", "var_fontgapchar", "var_fontgapline", "var_fontgapspace",               \
        "var_fontname", "var_fontoffsetleft", "var_fontscanwidth", "var_fontshadowpos",            \
        "var_fontshadowx", "var_fontshadowy", "var_fontsizex", "var_fontsizey", "var_ftpbytes",    \
        "var_ftpcount", "var_ftperror", "var_ftpproxy", "var_qmhandle", "var_qmmergereverse",      \
        "var_qmname", "var_qmnameprev", "var_tavikdirectory", "var_tavikfocus",                    \
        "var_tavikmultiple", "var_tavikname", "var_tavikpath", "var_tavikplatform",                \
        "var_tavikruntime", "var_tavikuser", "var_tavikversion", "var_tavikwin32", "var_qmsigned", \
        "var_httpbytes", "var_httpcount", "var_httperror", "var_httpgetflags", "var_httppath",     \
        "var_httppostflags", "var_httpproxy", "var_httpputflags", "var_httpresult",                \
        "var_httptempdir", "var_imageantiscale", "var_imagecompressed",                            \
        "var_imageconverttablecmyk", "var_imageconverttablergb", "var_imagedither",                \
        "var_imageedgecolor", "var_imageedgeenabled", "var_imageemfpercent",                       \
        "var_imageemftextwidths", "var_imagefadebarsize", "var_imagefastscale",                    \
        "var_imagefloatlast", "var_imageloadcmyk", "var_imagepreload", "var_imageregionmask",      \
        "var_imagetranenabled", "var_iniinternal", "var_inputabort", "var_inputbeginpos",          \
        "var_inputchange", "var_inputfullexit", "var_inputinsert", "var_inputlayered",             \
        "var_inputpassword", "var_inputposition", "var_inputrestore", "var_inputstring",           \
        "var_inputtimeout", "var_inputwrap", "var_keyabortdelay", "var_keyclear",                  \
        "var_keydownalt", "var_keydownctrl", "var_keydownshift", "var_keyhotdelay",                \
        "var_keypressed", "var_keyupalt", "var_keyupctrl", "var_keyupshift", "var_layerhotspot",   \
        "var_layerseparate", "var_layerskipframes", "var_lf", "var_lflf", "var_loge", "var_loop",  \
        "var_memavailable", "var_memnear", "var_memused", "var_mouse", "var_mousealways",          \
        "var_mousedown", "var_mousedown1", "var_mousedown2", "var_mousedown3", "var_mousedownx1",  \
        "var_mousedownx2", "var_mousekey", "var_mousemoved", "var_mousepressed", "var_mouseup",    \
        "var_mouseup1", "var_mouseup2", "var_mouseup3", "var_mouseupx1", "var_mouseupx2",          \
        "var_netconnected", "var_netproxytype", "var_nettimeout", "var_null",                      \
        "var_paletteaccurate", "var_paletteend", "var_paletteendexclude", "var_paletteremap",      \
        "var_palettestart", "var_palettestartexclude", "var_pi", "var_printcmyk",                  \
        "var_printcolorres", "var_printdriver", "var_printfilename", "var_printmetric",            \
        "var_printname", "var_printpixelsx", "var_printpixelsy", "var_printport", "var_printresx", \
        "var_printresy", "var_printsizex", "var_printsizey", "var_quote", "var_scrabort",          \
        "var_screnabled", "var_scriptbuffer", "var_scripterror", "var_scriptname",                 \
        "var_scriptshutdown", "var_scriptsize", "var_scrpassword", "var_scrpreview",               \
        "var_scrsettings", "var_scrsmall", "var_soundblocksize", "var_soundcachebits",             \
        "var_soundcachechannels", "var_soundcachehead", "var_soundcacherate",                      \
        "var_soundcachesize", "var_soundcachetail", "var_soundclock", "var_sounddevice",           \
        "var_soundelapsed", "var_soundlevel", "var_soundlevelleft", "var_soundlevelright",         \
        "var_soundmixleadtime", "var_soundplaying", "var_soundvolume", "var_soundvolumeleft",      \
        "var_soundvolumeright", "var_stack", "var_strhtmlbullets", "var_sysbho", "var_sysbrowser", \
        "var_syscpummx", "var_syscpuraw", "var_syscpuspeed", "var_syscputype",                     \
        "var_sysctrlaltdel", "var_sysdiskmax", "var_sysdpms", "var_sysesc", "var_sysfreeredraw",   \
        "var_syslockinput", "var_sysmessagedelay", "var_sysmessageskip", "var_sysos2",             \
        "var_sysrunback", "var_syssleep", "var_sysspace", "var_sysswappath", "var_systimeutc",     \
        "var_sysyield", "var_textcenter", "var_textclip", "var_textcolorcodes", "var_textdraw",    \
        "var_textdrawback", "var_textfontcodes", "var_textfromstrip", "var_textheightvspace",      \
        "var_texthtml", "var_texthtmlantifont", "var_texthtmlbulletchar",                          \
        "var_texthtmlbullettype", "var_texthtmlfontvspace", "var_texthtmlindentsize",              \
        "var_texthtmllink", "var_texthtmllinkunderline", "var_texthtmlspaces", "var_texthtmltabs", \
        "var_texthtmlwinfont", "var_textindent", "var_textjustified", "var_textkern",              \
        "var_textkernsize", "var_textleft", "var_textmonospace", "var_textnoprintfont",            \
        "var_textposx", "var_textposy", "var_textquick", "var_textright", "var_textrtf",           \
        "var_textscroll", "var_textshadowfilter", "var_texttabsize", "var_textwrap",               \
        "var_textwrappunct", "var_time", "var_timer", "var_timeraw", "var_true", "var_variables",  \
        "var_videobenchmark", "var_videoscale", "var_videoscalex", "var_videoscaley",              \
        "var_whenbackground", "var_whenenabled", "var_whenfinishrequired", "var_whenfirstonly",    \
        "var_wheninsub", "var_whenlastfirst", "var_whenoffscreen", "var_win2000", "var_win31",     \
        "var_win32", "var_win32fileaccess", "var_win95", "var_win98", "var_winbuild",              \
        "var_winclassname", "var_windirectory", "var_windowbackposx", "var_windowbackposy",        \
        "var_windowbacksizex", "var_windowbacksizey", "var_windowbitdepth", "var_windowchild",     \
        "var_windowposx", "var_windowposy", "var_windowrefreshidle",                               \
        "var_windowrefreshidlepercent", "var_windowrefreshrate", "var_windowresize",               \
        "var_windowresizescale", "var_windowresizex", "var_windowresizey", "var_windowscaled",     \
        "var_windowscaledx", "var_windowscaledy", "var_windowsizex", "var_windowsizey",            \
        "var_windowupdatecount", "var_windowupdatethreaded", "var_winframeadr", "var_winframedib", \
        "var_winframedibhdc", "var_winframehdc", "var_winframehdib", "var_winframelen",            \
        "var_winhandle", "var_wininstance", "var_wininstanceprev", "var_winnt",                    \
        "var_winshowstyle", "var_winstyle", "var_winsystemdirectory", "var_winversion",            \
        "var_winytoporigin", "vardef", "varelements", "varenvdef", "varfree", "vargroupfree",      \
        "vargrouprestore", "vargroupsave", "varlen", "varlist", "varmatch", "varreference",        \
        "varsavestate", "varshift", "varsystem", "vartype", "varvalue", "vecangle", "vecrotate",   \
        "vecsize", "video", "videofree", "videoload", "waitnetclose", "waitnetread",               \
        "waitnetwrite", "webcontrol", "webfree", "webload", "webnavigate", "webnew",               \
        "webposition", "websize", "webtext", "weburl", "whendisable", "whenenable", "whenfinish",  \
        "whenflush", "whenfree", "whennew", "whenreturn", "whentrigger", "winabortpath",           \
        "winanglearc", "winarc", "winarcto", "winbeginpath", "winbitblt", "winbuftoddb",           \
        "winbuftodib", "winchord", "winclosefigure", "wincreatebrushindirect",                     \
        "wincreatedibpatternbrushpt", "wincreatefontindirect", "wincreatepalette",                 \
        "wincreatepatternbrush", "wincreatepenindirect", "winddbtobuf", "winddbtodib", "windde",   \
        "windeleteobject", "windibtobuf", "windibtoddb", "windowbackground", "windowclose",        \
        "windowfloattop", "windowforcetop", "windowmaximize", "windowminimize", "windowposition",  \
        "windowpositionstyle", "windowscale", "windowset", "windowshape", "windowshowstyle",       \
        "windowsize", "windowstyle", "windowtitle", "windowupdate", "winellipse", "winendpath",    \
        "winerrormessage", "winexcludecliprect", "winextcreatepen", "winextfloodfill",             \
        "winextselectcliprgn", "winexttextout", "winfillpath", "winfillrgn", "winfindbyclass",     \
        "winfindbytitle", "winflattenpath", "winfont", "winfontfree", "winfontload",               \
        "winfontstyle", "winframergn", "wingetstockobject", "winglobalfree", "wingloballock",      \
        "winglobalunlock", "winintersectcliprect", "wininvertrgn", "winlineto", "winmaskblt",      \
        "winmodifyworldtransform", "winmovetoex", "winoffsetcliprgn", "winpaintrgn",               \
        "winpalettetype", "winpath", "winpie", "winpolybezier", "winpolybezierto", "winpolydraw",  \
        "winpolygon", "winpolyline", "winpolylineto", "winpolypolygon", "winpolypolyline",         \
        "winpolytextout", "winpostmessage", "winrealizepalette", "winrectangle",                   \
        "winresizepalette", "winrestoredc", "winroundrect", "winsavedc", "winscaleviewportextex",  \
        "winscalewindowextex", "winselectclippath", "winselectobject", "winselectpalette",         \
        "winsendkeys", "winsendmessage", "winsetarcdirection", "winsetbkcolor", "winsetbkmode",    \
        "winsetbrushorgex", "winsetcoloradjustment", "winsetdibitstodevice",                       \
        "winsetforegroundwindow", "winsetmapmode", "winsetmapperflags", "winsetmetargn",           \
        "winsetmiterlimit", "winsetpaletteentries", "winsetpixelformat", "winsetpixelv",           \
        "winsetpolyfillmode", "winsetrop2", "winsetstretchbltmode", "winsettextalign",             \
        "winsettextcolor", "winsetviewportextex", "winsetviewportorgex", "winsetwindowextex",      \
        "winsetwindoworgex", "winsetworldtransform", "winstretchblt", "winstretchdibits",          \
        "winstrokeandfillpath", "winstrokepath", "winwidenpath", "withpop", "withpush", "xmlfree", \
        "xmlload", "xmlnew", "xmlsave", "xmlsearch", "xor"

#endif
