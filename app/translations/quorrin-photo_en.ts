<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>MainWindow</name>
    <message>
        <source>设置保存目录</source>
        <translation>Save Folder…</translation>
    </message>
    <message>
        <source>处理格式</source>
        <translation>File Types</translation>
    </message>
    <message>
        <source>处理所有文件</source>
        <translation>All files</translation>
    </message>
    <message>
        <source>只处理视频</source>
        <translation>Videos only</translation>
    </message>
    <message>
        <source>只处理图片</source>
        <translation>Photos only</translation>
    </message>
    <message>
        <source>开始整理</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>文件重命名方式</source>
        <translation>Renaming</translation>
    </message>
    <message>
        <source>日期+相机型号+CRC32值</source>
        <translation>Date+model+CRC32</translation>
    </message>
    <message>
        <source>文件处理方式</source>
        <translation>Handling</translation>
    </message>
    <message>
        <source>移动</source>
        <translation>Move</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>分类方式</source>
        <translation>Folders</translation>
    </message>
    <message>
        <source>按年创建文件夹分类</source>
        <translation>Year folders</translation>
    </message>
    <message>
        <source>按月创建文件夹分类</source>
        <translation>Month folders</translation>
    </message>
    <message>
        <source>Quorrin照片整理工具V1.0</source>
        <translation>Quorrin Photo Organiser V1.0</translation>
    </message>
    <message>
        <source>Quorrin照片整理工具</source>
        <translation>Quorrin Photo Organiser</translation>
    </message>
    <message>
        <source>正在整理文件。要停止整理并关闭窗口吗？</source>
        <translation>Files are still being sorted. Stop sorting and close the window?</translation>
    </message>
    <message>
        <source>正在复制的文件会先完成，其余的文件不再整理。</source>
        <translation>The files being copied are finished first; the others are left as they are.</translation>
    </message>
    <message>
        <source>停止并关闭</source>
        <translation>Stop and Close</translation>
    </message>
    <message>
        <source>继续整理</source>
        <translation>Keep Sorting</translation>
    </message>
    <message>
        <source>文件数量：</source>
        <translation>Files:</translation>
    </message>
    <message>
        <source>设置保存目录：</source>
        <translation>Save folder:</translation>
    </message>
    <message>
        <source>进度：</source>
        <translation>Run:</translation>
    </message>
</context>
<context>
    <name>RunTexts</name>
    <message>
        <source>原因：%1</source>
        <translation>Reason: %1</translation>
    </message>
    <message>
        <source>信息：</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>没有要处理的图片，请导入需要处理的图片！</source>
        <translation>There are no pictures to sort. Drop the folder that holds them onto the window first!</translation>
    </message>
    <message>
        <source>请指定保存目录！</source>
        <translation>Please choose a save folder!</translation>
    </message>
    <message>
        <source>保存目录不能写入：%1</source>
        <translation>The save folder cannot be written to: %1</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>未知错误</source>
        <translation>unknown error</translation>
    </message>
    <message>
        <source>没有指定保存目录</source>
        <translation>no save folder was chosen</translation>
    </message>
    <message>
        <source>文件名里有路径分隔符，不能用作整理后的文件名</source>
        <translation>the file name holds a path separator and cannot be used for the filed name</translation>
    </message>
    <message>
        <source>复制失败提示：%1 ----&gt; %2</source>
        <translation>Copy failed: %1 ----&gt; %2</translation>
    </message>
    <message>
        <source>复制失败提示：%1 不能读取</source>
        <translation>Copy failed: %1 cannot be read</translation>
    </message>
    <message>
        <source>保存目录所在的磁盘空间不足，整理已停止：%1 ----&gt; %2</source>
        <translation>The save folder&apos;s disk is full, sorting stopped: %1 ----&gt; %2</translation>
    </message>
    <message>
        <source>无法读取文件夹：%1</source>
        <translation>Folder not read: %1</translation>
    </message>
    <message numerus="yes">
        <source>%n 个文件夹无法读取</source>
        <translation>
            <numerusform>%n folder could not be read</numerusform>
            <numerusform>%n folders could not be read</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 个文件失败</source>
        <translation>
            <numerusform>%n file failed</numerusform>
            <numerusform>%n files failed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>整理已停止：保存目录所在的磁盘空间不足，处理了 %1/%n 个文件，%2 个文件没有处理</source>
        <translation>
            <numerusform>Sorting stopped: the save folder&apos;s disk is full after %1 of %n file, %2 not sorted</numerusform>
            <numerusform>Sorting stopped: the save folder&apos;s disk is full after %1 of %n files, %2 not sorted</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>整理已中止，处理了 %1/%n 个文件</source>
        <translation>
            <numerusform>Sorting stopped after %1 of %n file</numerusform>
            <numerusform>Sorting stopped after %1 of %n files</numerusform>
        </translation>
    </message>
    <message>
        <source>整理失败，没有一个文件整理成功</source>
        <translation>Sorting failed: not one file was sorted</translation>
    </message>
    <message>
        <source>整理结束，但有 %1，%2</source>
        <translation>Sorting finished, but %1 and %2</translation>
    </message>
    <message>
        <source>整理结束，但有 %1</source>
        <translation>Sorting finished, but %1</translation>
    </message>
    <message>
        <source>整理结束，没有需要新整理的文件</source>
        <translation>Sorting finished, nothing new to sort</translation>
    </message>
    <message>
        <source>整理结束</source>
        <translation>Sorting finished</translation>
    </message>
    <message numerus="yes">
        <source>。共 %n 个文件：已整理 %1 个，编号命名 %2 个，已存在 %3 个，已更新 %4 个，跳过已整理的 %5 个，失败 %6 个</source>
        <translation>
            <numerusform>. %n file: %1 filed, %2 filed under a numbered name, %3 already there, %4 updated, %5 skipped as sorted before, %6 failed</numerusform>
            <numerusform>. %n files: %1 filed, %2 filed under a numbered name, %3 already there, %4 updated, %5 skipped as sorted before, %6 failed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>，只建了文件夹 %n 个</source>
        <translation>
            <numerusform>, only the folder made for %n</numerusform>
            <numerusform>, only the folders made for %n</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>，已存在而删除了原文件的 %n 个</source>
        <translation>
            <numerusform>, already there and its original removed: %n</numerusform>
            <numerusform>, already there and their originals removed: %n</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>，系统文件未整理 %n 个</source>
        <translation>
            <numerusform>, %n system file not filed</numerusform>
            <numerusform>, %n system files not filed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>，已整理但原文件未能删除 %n 个（%1）</source>
        <translation>
            <numerusform>, %n filed but its original not removed (%1)</numerusform>
            <numerusform>, %n filed but their originals not removed (%1)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>，无法读取的文件夹 %n 个</source>
        <translation>
            <numerusform>, %n folder not read</numerusform>
            <numerusform>, %n folders not read</numerusform>
        </translation>
    </message>
    <message>
        <source>。</source>
        <translation>.</translation>
    </message>
</context>
<context>
    <name>SaveFolderChooser</name>
    <message>
        <source>“%1”不是文件夹。</source>
        <translation>“%1” is not a folder.</translation>
    </message>
    <message>
        <source>无法创建文件夹“%1”。
原因：%2</source>
        <translation>Cannot make the folder “%1”.
Reason: %2</translation>
    </message>
    <message>
        <source>保存目录</source>
        <translation>Save Folder</translation>
    </message>
</context>
<context>
    <name>WindowEvents</name>
    <message>
        <source>把需要处理的文件夹拖放到这里来！Come on！</source>
        <translation>Drag the folders to sort here! Come on!</translation>
    </message>
</context>
</TS>
